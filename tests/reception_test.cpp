// Turning what the reader sends into card-code text: the reception on its own, fed the bytes and
// the moments each look at the port found them, as the reader on its port feeds it.

#include "link/CardCode.h"
#include "link/Reception.h"
#include "support/ReaderLines.h"

#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace reader_lines;
using Clock = Reception::Clock;

TEST(FormatCardCode, ShowsEachByteAsTwoUpperCaseDigitsAndASpace)
{
    const std::pair<std::array<std::uint8_t, 5>, const char*> cases[] = {
        {{0x0A, 0x1B, 0x2C, 0x3D, 0x4E}, "0A 1B 2C 3D 4E "},
        {{0x00, 0x1F, 0xA0, 0xFF, 0x7E}, "00 1F A0 FF 7E "},
        {{0x80, 0x81, 0xC3, 0xFE, 0x01}, "80 81 C3 FE 01 "},
        {{0x00, 0x00, 0x00, 0x00, 0x00}, "00 00 00 00 00 "},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(FormatCardCode(code), text);
        EXPECT_EQ(FormatCardCode(code).size(), 15u);
    }
}

// The reception alone: what reaches the port waits for the next look, which hands all of it over.
class ReceptionAlone final : public Receiver {
public:
    void Connect(Micros at) override { reception_.emplace(At(at)); }
    void Deliver(const Bytes& bytes) override { waiting_.insert(waiting_.end(), bytes.begin(), bytes.end()); }
    bool Look(Micros at) override
    {
        const bool found = !waiting_.empty();
        reception_->TakeIn(waiting_, At(at));
        waiting_.clear();
        return found;
    }
    std::optional<std::string> Tick(Micros at) override
    {
        Look(at);
        if (const auto code = reception_->TakeCode())
            return FormatCardCode(*code);
        return std::nullopt;
    }
    std::optional<Micros> LookDue() const override
    {
        const std::optional<Clock::time_point> due = reception_->RestVisibleAt();
        if (!due)
            return std::nullopt;
        return std::chrono::duration_cast<Micros>(*due - At(0ms));
    }

private:
    static Clock::time_point At(Micros t) { return Clock::time_point{} + 1h + t; }

    std::optional<::Reception> reception_;
    Bytes waiting_;
};

const LineCase LineCases[] = {
    {"ExactlyFive", {{10ms, {0x00, 0x1F, 0xA0, 0xFF, 0x7E}}}, {"00 1F A0 FF 7E "}},
    {"TwelveAtOnce", {{10ms, Twelve}}, {"00 1F A0 FF 7E "}},
    // What stays queued after a look would be found by the next one, as if it had come then.
    {"TwelveAtOnceThenTheNextCardSoonAfter", Joined({{{10ms, Twelve}}, Paced(105ms, NextCard)}),
     {"00 1F A0 FF 7E ", Text(NextCard)}},
    {"FlowControlBytesAreCodeBytes", Paced(10ms, {0x11, 0x13, 0x11, 0x13, 0x11}),
     {"11 13 11 13 11 "}},

    // A code is five bytes with no rest inside: four, then a fifth without a rest, make a code;
    // four that the line then rests after are noise, and so is the fifth after that rest.
    {"FourBytesThenAFifthWithoutARest", {{10ms, {1, 2, 3, 4}}, {30ms, {5}}}, {"01 02 03 04 05 "}},
    {"FourBytesThenAFifthAfterARestThenACard",
     Joined({{{10ms, {1, 2, 3, 4}}, {1000ms, {5}}}, Paced(2000ms, NextCard)}), {Text(NextCard)}},
    // A code handed over in two pieces, as a USB adapter's packets or a UART's FIFO do.
    {"ACodeInTwoPieces16msApart", {{10ms, {0x04, 0xA1, 0x3C}}, {26ms, {0x7F, 0x22}}}, {Text(Code)}},
    {"ACodeInTwoPieces33msApart", {{10ms, {0x04, 0xA1, 0x3C}}, {43ms, {0x7F, 0x22}}}, {Text(Code)}},

    // Stray bytes (a glitch as a reader is plugged in, a line break) are not the start of a code.
    {"AStrayByteThenACardASecondLater", Joined({{{10ms, {0x00}}}, Paced(1000ms, Code)}), {Text(Code)}},
    {"ThreeStrayBytesThenACard", Joined({{{10ms, {0xFF, 0xFF, 0xFF}}}, Paced(1000ms, Code)}),
     {Text(Code)}},
    // The look that sees the rest comes exactly QuietGap after the stray byte; the card follows.
    {"AStrayByteThenACardRightAfterTheRest", Joined({{{10ms, {0x00}}}, Paced(50ms, NextCard)}),
     {Text(NextCard)}},

    // Codes further apart than the poll: each one at the next tick, as before.
    {"CodesEvery150ms", Every(10ms, 4, 150ms, 1),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
    {"CodesEvery150msCaughtHalfWayByATick", Every(80ms, 4, 150ms, 1),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
    {"CodesEvery110ms", Every(0ms, 4, 110ms, 1),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
    {"CodesEvery150msThroughAUsbAdapter", InUsbPackets(Every(80ms, 4, 150ms, 1)),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
    // Quiet counts from the last byte seen: a code soon after the line was found quiet is new.
    {"ACodeRightAfterTheLineWasFoundQuiet", Joined({Paced(10ms, Code), Paced(145ms, NextCard)}),
     {Text(Code), Text(NextCard)}},
    // Only a burst still arriving at the tick is cut: after a quiet line, the next byte, even
    // 5 ms after the tick that took a code, begins a new one.
    {"ACodeJustAfterATickThatFoundTheLineQuiet", Joined({Paced(10ms, Code), Paced(101ms, NextCard)}),
     {Text(Code), Text(NextCard)}},

    // A terminator is the rest of its code's burst, also when a tick cuts it off.
    {"CodeThenCR", Paced(10ms, With(Code, {0x0D})), {Text(Code)}},
    {"CodeThenCRLFCutByATickThenTheNextCode",
     Joined({Paced(75ms, With(Code, CRLF)), Paced(275ms, With(NextCard, CRLF))}),
     {Text(Code), Text(NextCard)}},

    // Codes 25 ms apart make one burst: its first code shows, then the next card whole.
    {"CodesEvery25msThenTheNextCard", Joined({Every(10ms, 8, 25ms, 1), Paced(1000ms, NextCard)}),
     {"C0 DE 00 00 01 ", Text(NextCard)}},
    // 60 ms apart, each code follows a rest of 43 ms: every one shown is whole, one per tick.
    {"CodesEvery60msThenTheNextCard", Joined({Every(10ms, 8, 60ms, 1), Paced(1500ms, NextCard)}),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 03 ", "C0 DE 00 00 05 ", "C0 DE 00 00 06 ", "C0 DE 00 00 08 ",
      Text(NextCard)}},

    // A held card: its code and nothing else, then the next card laid on the reader whole.
    {"HeldCardThenTheNextCard", Joined({Held(10ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}),
     {Text(Code), Text(NextCard)}},
    {"HeldCardRepeatingEvery20msThenTheNextCard",
     Joined({Held(10ms, Code, 1000ms, 20ms), Paced(2000ms, NextCard)}), {Text(Code), Text(NextCard)}},
    {"HeldCardThroughAUsbAdapterThenTheNextCard",
     InUsbPackets(Joined({Held(10ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)})),
     {Text(Code), Text(NextCard)}},

    // A line that never rests shows its first bytes; once it stops the next card shows whole.
    {"FloodThenTheNextCard", Joined({Paced(10ms, Flood), Paced(1500ms, NextCard)}),
     {"00 07 0E 15 1C ", Text(NextCard)}},

    // Connecting while a card lies on a repeating reader: the line starts somewhere inside a
    // repeat, so nothing shows until the reader has been seen to rest.
    {"ConnectedOntoAHeldCardInsideItsFirstByte",
     Joined({Held(-2ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}), {Text(NextCard)}, {}, 0ms},
    {"ConnectedOntoAHeldCardAfterItsFirstByte",
     Joined({Held(-5ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}), {Text(NextCard)}, {}, 0ms},
    {"ConnectedOntoAHeldCardAfterItsThirdByte",
     Joined({Held(-13ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}), {Text(NextCard)}, {}, 0ms},
    {"ConnectedOntoAHeldCardBeforeItsLastByte",
     Joined({Held(-20ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}), {Text(NextCard)}, {}, 0ms},
    {"ConnectedOntoAHeldCardBetweenRepeats",
     Joined({Held(-25ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}), {Text(NextCard)}, {}, 0ms},
    {"ConnectedOntoAHeldCardWithCRLFThroughAUsbAdapter",
     InUsbPackets(Joined({Held(-11ms, With(Code, CRLF), 1000ms, 45ms), Paced(2000ms, NextCard)})),
     {Text(NextCard)}, {}, 0ms},

    // The program held up while a card lies on the reader: a look that comes late and finds
    // bytes continues the burst before it, whatever it finds.
    {"HeldCardWhileTheProgramIsHeldUp",
     Joined({Held(10ms, Code, 2000ms, 30ms), Paced(3000ms, NextCard)}), {Text(Code), Text(NextCard)},
     StallsEvery300ms(200ms, 2000ms)},
    {"HeldCardWithCRLFEvery45msWhileTheProgramIsHeldUp",
     Joined({Held(10ms, With(Code, CRLF), 2000ms, 45ms), Paced(3000ms, NextCard)}),
     {Text(Code), Text(NextCard)}, StallsEvery300ms(170ms, 2000ms)},
    {"HeldCardThroughAUsbAdapterWhileTheProgramIsHeldUp",
     InUsbPackets(Joined({Held(10ms, Code, 2000ms, 30ms), Paced(3000ms, NextCard)})),
     {Text(Code), Text(NextCard)}, StallsEvery300ms(200ms, 2000ms)},
    // Held up as the first card goes and the next is laid: the rest between them is seen after.
    {"HeldCardThenAnotherWhileTheProgramIsHeldUp",
     Joined({Held(10ms, Code, 1000ms, 30ms), Held(1300ms, With(NextCard, CRLF), 1000ms, 45ms)}),
     {Text(Code), Text(NextCard)}, {{950ms, 1100ms}, {1250ms, 1400ms}}},
    // Held up inside a code: whether the line rested meanwhile cannot be known, so it is not
    // shown; the card shows when it is laid again.
    {"HeldUpInsideTheFirstCode",
     Joined({Held(10ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}), {Text(NextCard)},
     {{20ms, 170ms}}},
    {"HeldUpBetweenAStrayByteAndACard", Joined({{{10ms, {0x00}}}, Paced(100ms, Code)}), {},
     {{20ms, 200ms}}},

    // A rest that a look has seen begins a new code; a late look that finds bytes has seen none.
    {"TheNextCodeAfterASeenRest", Joined({Paced(10ms, Code), Paced(70ms, NextCard)}), {Text(Code)}},
    {"TheNextCodeAfterARestNobodySaw", Joined({Paced(10ms, Code), Paced(110ms, NextCard)}),
     {Text(Code)}, {{35ms, 200ms}}},
    {"TheNextCodeAfterARestSeenLate", Joined({Paced(10ms, Code), Paced(110ms, NextCard)}),
     {Text(Code), Text(NextCard)}, {{35ms, 100ms}}},
};

class ReceptionOverTime : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReceptionOverTime, ShowsOnlyCodesACardSent)
{
    ReceptionAlone reception;
    EXPECT_EQ(Play(GetParam(), reception), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Streams, ReceptionOverTime, ::testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReceptionOfLineErrors, BytesWithALineErrorAreNoiseNotACode)
{
    // A break or a framing error inside a code: the bytes around it are no card's code, and
    // neither is the next repeat glued onto what is left of it.
    const auto opened = Clock::time_point{} + 1h;
    const Bytes piece = {0x04, 0xA1};
    ::Reception reception(opened);
    reception.TakeIn({}, opened + QuietGap);
    reception.TakeIn(piece, opened + 100ms);
    reception.TakeIn(piece, opened + 110ms, /*lineError=*/true);
    reception.TakeIn(Code, opened + 120ms);
    EXPECT_FALSE(reception.TakeCode());

    // Once the line is seen to rest, the next card shows.
    reception.TakeIn({}, opened + 200ms);
    reception.TakeIn(NextCard, opened + 300ms);
    EXPECT_EQ(reception.TakeCode(), std::optional(std::to_array<std::uint8_t>({0x70, 0x61, 0x62, 0x63, 0x64})));

    // An error after a whole code has come leaves that code as it was.
    reception.TakeIn({}, opened + 400ms);
    reception.TakeIn(Code, opened + 500ms);
    reception.TakeIn(piece, opened + 510ms, /*lineError=*/true);
    EXPECT_EQ(reception.TakeCode(), std::optional(std::to_array<std::uint8_t>({0x04, 0xA1, 0x3C, 0x7F, 0x22})));
}

}  // namespace
