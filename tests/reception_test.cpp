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
    void Connect(Micros at, CodeEnd end) override { reception_.emplace(At(at), end); }
    void Deliver(const Bytes& bytes) override { waiting_.insert(waiting_.end(), bytes.begin(), bytes.end()); }
    std::optional<std::string> Look(Micros at) override
    {
        if (!waiting_.empty())
            reception_->TakeIn(waiting_, At(at));
        else
            reception_->FoundNothing(At(at));
        waiting_.clear();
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
    {"FlowControlBytesAreCodeBytes", Paced(10ms, {0x11, 0x13, 0x11, 0x13, 0x11}),
     {"11 13 11 13 11 "}},

    // A burst is a code only when it has a code's shape: five bytes, alone or with the reader's
    // terminator. CR LF is taken from any reader; a single CR or LF only from a reader known to
    // end its codes so, as a stray byte before a card whose code ends in 0D or 0A looks the same.
    {"CodeThenCR", Paced(10ms, With(Code, {0x0D})), {Text(Code)}, {}, -500ms, CodeEnd::CR},
    {"CodeThenLF", Paced(10ms, With(Code, {0x0A})), {Text(Code)}, {}, -500ms, CodeEnd::LF},
    {"CodeThenCRLF", Paced(10ms, With(Code, CRLF)), {Text(Code)}},
    {"CodeThenCRFromAReaderNotKnownToEndSo", Paced(10ms, With(Code, {0x0D})), {}},
    {"CodeThenLFFromAReaderKnownToEndInCR", Paced(10ms, With(Code, {0x0A})), {}, {}, -500ms, CodeEnd::CR},
    {"CodeAloneFromAReaderKnownToEndInCR", Paced(10ms, Code), {}, {}, -500ms, CodeEnd::CR},
    {"CodeThenCRLFFromAReaderKnownToSendFive", Paced(10ms, With(Code, CRLF)), {}, {}, -500ms, CodeEnd::None},
    // A held card's repeats show how its reader ends its codes: a card laid later then shows.
    {"AHeldCardWithCRTeachesItsEndThenALoneCardWithCRShows",
     Joined({Held(10ms, With(Code, {0x0D}), 300ms, 35ms), Paced(1000ms, With(NextCard, {0x0D}))}),
     {Text(Code), Text(NextCard)}},
    // A stray byte, then a card whose code ends in 0D or 0A (one in 128): the six bytes look like
    // a code and CR or LF, however they are handed over, unless the reader is known to send five.
    {"AStrayByteThenInOnePieceACardEndingInCR",
     {{10ms, {0xE7}}, {30ms, {0x5A, 0x00, 0x10, 0x3C, 0x0D}}}, {}},
    {"AStrayByteThenByteByByteACardEndingInLF",
     Joined({{{10ms, {0xE7}}}, Paced(10ms, {0x5A, 0x00, 0x10, 0x3C, 0x0A})}), {}},
    {"AStrayByteThenACardEndingInCRThroughAUsbAdapter",
     InUsbPackets(Joined({{{10ms, {0xE7}}}, Paced(22ms, {0x5A, 0x00, 0x10, 0x3C, 0x0D})})), {}},
    {"AStrayByteARestAndACardEndingInCRInOneHoldUp",
     Joined({{{10ms, {0xE7}}}, Paced(110ms, {0x5A, 0x00, 0x10, 0x3C, 0x0D})}), {}, {{5ms, 300ms}}},
    {"AStrayByteThenACardEndingInCRFromAReaderKnownToEndInCR",
     {{10ms, {0xE7}}, {30ms, {0x5A, 0x00, 0x10, 0x3C, 0x0D, 0x0D}}}, {}, {}, -500ms, CodeEnd::CR},
    // A line stuck on one value is a flood, not a held card.
    {"TwelveZerosAtOnce", {{10ms, Bytes(12, 0x00)}}, {}},
    {"ASecondOfFFAtLinePace", Joined({Paced(10ms, Bytes(240, 0xFF)), Paced(2000ms, NextCard)}), {Text(NextCard)}},
    // A pause inside five bytes longer than any hand-over: the look that found the first bytes came
    // late, so that the rest between them (42 ms) looked shorter than the line's.
    {"TwoBytesARestOf42msThenThreeWhileTheFirstLookWasLate",
     Joined({{{10ms, {0x01, 0x02}}}, Paced(52ms, {0x03, 0x04, 0x05})}), {}, {{10ms, 20ms}}},
    {"CodeThenCRLFThenTheNextCode200msLater",
     Joined({Paced(75ms, With(Code, CRLF)), Paced(275ms, With(NextCard, CRLF))}),
     {Text(Code), Text(NextCard)}},
    {"FourBytes", Paced(10ms, {1, 2, 3, 4}), {}},
    {"SixBytesWithoutATerminator", Paced(10ms, With(Code, {0x99})), {}},
    // Bytes that begin the code again, without finishing it: no whole repeat.
    {"ACodeThenItsFirstByteAgain", Paced(10ms, With(Code, {0x04})), {}},
    {"ACodeThenPartOfItAgain", Paced(10ms, With(Code, {0x04, 0xA1, 0x3C})), {}},
    {"CodeThenLFCR", Paced(10ms, With(Code, {0x0A, 0x0D})), {}},
    {"CodeThenCRLFThenMore", Paced(10ms, With(Code, {0x0D, 0x0A, 0x0D})), {}},
    // Twelve bytes at once are no code, nor is the next card soon after them: it comes before
    // the line has rested.
    {"TwelveAtOnceThenTheNextCardSoonAfter", Joined({{{10ms, Twelve}}, Paced(35ms, NextCard)}), {}},
    {"TwelveAtOnceThenTheNextCardAfterARest", Joined({{{10ms, Twelve}}, Paced(105ms, NextCard)}),
     {Text(NextCard)}},

    // Four bytes, then a fifth without a rest, make a code; four that the line then rests after
    // are noise, and so is the fifth after that rest.
    {"FourBytesThenAFifthWithoutARest", {{10ms, {1, 2, 3, 4}}, {30ms, {5}}}, {"01 02 03 04 05 "}},
    {"FourBytesThenAFifthAfterARestThenACard",
     Joined({{{10ms, {1, 2, 3, 4}}, {1000ms, {5}}}, Paced(2000ms, NextCard)}), {Text(NextCard)}},
    // A code handed over in two pieces, as a USB adapter's packets or a UART's FIFO do.
    {"ACodeInTwoPieces16msApart", {{10ms, {0x04, 0xA1, 0x3C}}, {26ms, {0x7F, 0x22}}}, {Text(Code)}},
    {"ACodeInTwoPieces33msApart", {{10ms, {0x04, 0xA1, 0x3C}}, {43ms, {0x7F, 0x22}}}, {Text(Code)}},

    // Stray bytes (a glitch as a reader is plugged in, a line break) are no code, and neither is
    // a card they come less than a rest before: where the code begins cannot be told.
    {"AStrayByteThenACardASecondLater", Joined({{{10ms, {0x00}}}, Paced(1000ms, Code)}), {Text(Code)}},
    {"ThreeStrayBytesThenACard", Joined({{{10ms, {0xFF, 0xFF, 0xFF}}}, Paced(1000ms, Code)}),
     {Text(Code)}},
    // The look that sees the rest comes QuietGap after the stray byte; the card follows.
    {"AStrayByteThenACardRightAfterTheRest", Joined({{{10ms, {0x00}}}, Paced(50ms, NextCard)}),
     {Text(NextCard)}},
    {"AStrayByte5msBeforeACard", Joined({{{10ms, {0x99}}}, Paced(15ms - ByteTime, Code)}), {}},
    {"AStrayByte38msBeforeACard", Joined({{{10ms, {0x99}}}, Paced(48ms - ByteTime, Code)}), {}},
    {"TwoStrayBytes20msBeforeACard", Joined({Paced(10ms, {0x99, 0x98}), Paced(38ms, Code)}), {}},
    {"FourStrayBytes5msBeforeACardThenTheNextCard",
     Joined({Paced(10ms, {0x99, 0x98, 0x97, 0x96}), Paced(32ms, Code), Paced(1000ms, NextCard)}),
     {Text(NextCard)}},
    {"AStrayByteBeforeACardWithCRLF", Joined({{{10ms, {0x99}}}, Paced(20ms, With(Code, CRLF))}), {}},
    // A card whose code ends in CR or LF, with a stray byte glued on before it, has the shape of a
    // code and its terminator: the pause between them (the silence after the stray byte) shows it
    // is not one.
    {"AStrayByte5msBeforeACardEndingInLF",
     Joined({{{10ms, {0x99}}}, Paced(15ms, {0x00, 0x00, 0x00, 0x00, 0x0A}), Paced(500ms, NextCard)}),
     {Text(NextCard)}},
    {"AStrayByte30msBeforeACardEndingInCR", Joined({{{10ms, {0x99}}}, Paced(40ms, {0x00, 0x00, 0x00, 0x00, 0x0D})}),
     {}},
    {"TwoStrayBytes7msBeforeACardEndingInCRLF",
     Joined({Paced(10ms, {0x99, 0x98}), Paced(25ms, {0x00, 0x00, 0x00, 0x0D, 0x0A})}), {}},
    // Through a USB adapter, a code and its terminator come in packets wherever they fall: the
    // wait for a packet is no pause of the line.
    {"CodeThenCRThroughAUsbAdapterAtEveryPhase",
     InUsbPackets(Joined({Paced(10ms, With(Code, {0x0D})), Paced(213ms, With(NextCard, {0x0D})),
                          Paced(419ms, With(Code, {0x0D})), Paced(622ms, With(NextCard, {0x0D})),
                          Paced(828ms, With(Code, {0x0D})), Paced(1031ms, With(NextCard, {0x0D})),
                          Paced(1237ms, With(Code, {0x0D})), Paced(1445ms, With(NextCard, {0x0D}))})),
     {Text(Code), Text(NextCard), Text(Code), Text(NextCard), Text(Code), Text(NextCard), Text(Code),
      Text(NextCard)},
     {},
     -500ms,
     CodeEnd::CR},
    {"CodeThenCRLFThroughAUsbAdapterAtEveryPhase",
     InUsbPackets(Joined({Paced(10ms, With(Code, CRLF)), Paced(214ms, With(NextCard, CRLF)),
                          Paced(417ms, With(Code, CRLF)), Paced(621ms, With(NextCard, CRLF)),
                          Paced(829ms, With(Code, CRLF)), Paced(1032ms, With(NextCard, CRLF)),
                          Paced(1238ms, With(Code, CRLF)), Paced(1443ms, With(NextCard, CRLF))})),
     {Text(Code), Text(NextCard), Text(Code), Text(NextCard), Text(Code), Text(NextCard), Text(Code),
      Text(NextCard)}},
    // A UART's FIFO hands a code over once the line has been quiet for four byte times.
    {"CodeThenCRLFHandedOverLate", {{10ms, {0x04, 0xA1, 0x3C, 0x7F}}, {43ms, {0x22, 0x0D, 0x0A}}}, {Text(Code)}},

    // Codes further apart than a rest: each one at the look that sees its rest.
    {"CodesEvery150ms", Every(10ms, 4, 150ms, 1),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
    {"CodesEvery150msFrom80ms", Every(80ms, 4, 150ms, 1),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
    {"CodesEvery110ms", Every(0ms, 4, 110ms, 1),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
    {"CodesEvery150msThroughAUsbAdapter", InUsbPackets(Every(80ms, 4, 150ms, 1)),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
    // Quiet counts from the last byte seen: a code soon after the line was found quiet is new.
    {"ACodeRightAfterTheLineWasFoundQuiet", Joined({Paced(10ms, Code), Paced(145ms, NextCard)}),
     {Text(Code), Text(NextCard)}},
    {"ACode30msAfterTheLookThatShowedTheLastOne", Joined({Paced(10ms, Code), Paced(101ms, NextCard)}),
     {Text(Code), Text(NextCard)}},

    // Distinct codes back to back, with no rest between them, are one burst and no code.
    {"CodesEvery25msThenTheNextCard", Joined({Every(10ms, 8, 25ms, 1), Paced(1000ms, NextCard)}),
     {Text(NextCard)}},
    // 60 ms apart, each code follows a rest of 43 ms, seen 40 ms into it: each is a
    // burst of its own, and shows at the look that sees its rest, before the next code begins.
    {"CodesEvery60msThenTheNextCard", Joined({Every(10ms, 8, 60ms, 1), Paced(1500ms, NextCard)}),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 ", "C0 DE 00 00 05 ",
      "C0 DE 00 00 06 ", "C0 DE 00 00 07 ", "C0 DE 00 00 08 ", Text(NextCard)}},

    // A held card: its code and nothing else, then the next card laid on the reader whole.
    {"HeldCardThenTheNextCard", Joined({Held(10ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}),
     {Text(Code), Text(NextCard)}},
    {"HeldCardRepeatingEvery20msThenTheNextCard",
     Joined({Held(10ms, Code, 1000ms, 20ms), Paced(2000ms, NextCard)}), {Text(Code), Text(NextCard)}},
    {"HeldCardThroughAUsbAdapterThenTheNextCard",
     InUsbPackets(Joined({Held(10ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)})),
     {Text(Code), Text(NextCard)}},
    {"HeldCardWithCRLFThenTheNextCard",
     Joined({Held(10ms, With(Code, CRLF), 1000ms, 45ms), Paced(2000ms, NextCard)}),
     {Text(Code), Text(NextCard)}},
    {"HeldCardWithCRThroughAUsbAdapter", InUsbPackets(Held(10ms, With(Code, {0x0D}), 1000ms, 30ms)),
     {Text(Code)}},
    // A stray byte glued onto a held card shifts every repeat: nothing shows until the card is
    // laid again.
    {"AStrayByteBeforeAHeldCardThenTheNextCard",
     Joined({{{10ms, {0x99}}}, Held(20ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}),
     {Text(NextCard)}},
    // A card swapped for another on the reader without a rest between their repeats.
    {"HeldCardSwappedForAnotherWithoutARest",
     Joined({Held(10ms, Code, 300ms, 30ms), Held(310ms, NextCard, 300ms, 30ms)}), {Text(Code)}},
    {"HeldCardWithCRSwappedForAnotherWithoutARest",
     Joined({Held(10ms, With(Code, {0x0D}), 300ms, 30ms), Held(310ms, With(NextCard, {0x0D}), 300ms, 30ms)}),
     {Text(Code)}},

    // A busy computer holds received bytes back before they reach the port, so a look may find
    // nothing inside a held card's repeats, and the next a pile. A burst begun there starts
    // anywhere inside a repeat: it proves nothing, whether the pile is told as one or not.
    {"HeldCardWhoseBytesTheComputerHoldsBack",
     HeldBack(HeldBack(HeldBack(Joined({Held(10ms, Code, 1500ms, 30ms), Paced(2500ms, NextCard)}), 300ms, 352ms),
                       601ms, 655ms),
              903ms, 962ms),
     {Text(Code), Text(NextCard)}},
    {"HeldCardWhoseBytesTheComputerHoldsBackThroughAUsbAdapter",
     HeldBack(InUsbPackets(Joined({Held(10ms, Code, 1500ms, 30ms), Paced(2500ms, NextCard)})), 320ms, 385ms),
     {Text(Code), Text(NextCard)}},
    {"ConnectedOntoAHeldCardWhoseBytesTheComputerHeldBack",
     HeldBack(Joined({Held(-100ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}), -45ms, 51ms),
     {Text(NextCard)}, {}, 0ms},

    // A line that never rests shows nothing; once it stops the next card shows whole.
    {"FloodThenTheNextCard", Joined({Paced(10ms, Flood), Paced(1500ms, NextCard)}), {Text(NextCard)}},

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

    // The program held up while a card lies on the reader: the repeats seen before the hold-up
    // prove the code; what a late look finds is the rest of that burst.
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
    // A stray byte, a rest and a card, all while the program is held up: one late look finds
    // them together, and they are no code.
    {"AStrayByteARestAndACardInOneHoldUpThenTheNextCard",
     Joined({{{10ms, {0x99}}}, Paced(110ms, Code), Paced(1000ms, NextCard)}), {Text(NextCard)},
     {{5ms, 300ms}}},
    {"AStrayByteARestAndACardWithCRLFInOneHoldUp",
     Joined({{{10ms, {0x99}}}, Paced(110ms, With(Code, CRLF))}), {}, {{5ms, 300ms}}},

    // A rest that a look has seen ends a burst; a late look that finds bytes has seen none, and
    // what came before it may have gone on.
    {"TheNextCodeAfterASeenRest", Joined({Paced(10ms, Code), Paced(70ms, NextCard)}),
     {Text(Code), Text(NextCard)}},
    {"TheNextCodeAfterARestNobodySaw", Joined({Paced(10ms, Code), Paced(110ms, NextCard)}), {},
     {{35ms, 200ms}}},
    // Held up until exactly QuietGap after the first byte: the look that finds the rest of the code
    // comes as late as one that would have seen the line rest, so it may have rested unseen.
    {"TheRestOfACodeFoundByALookExactlyAQuietGapLate",
     {{10ms, {0x04}}, {30ms, {0xA1, 0x3C, 0x7F, 0x22}}}, {}, {{20ms, 50ms}}},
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

// Line errors, as the looks report them: with bytes, or alone once their marks are taken out.
struct LineErrorCase {
    const char* name;
    // What each look found, from a line seen at rest: bytes, with or without a line error; a look
    // with no bytes and no error found nothing.
    struct Look {
        std::chrono::milliseconds at;
        Bytes bytes;
        bool lineError = false;
    };
    std::vector<Look> looks;
    std::optional<std::string> shown;
};

void PrintTo(const LineErrorCase& c, std::ostream* out) { *out << c.name; }

const LineErrorCase LineErrorCases[] = {
    {"AnErrorAloneInOneReadInsideACode", {{100ms, {0x04, 0xA1}}, {104ms, {}, true}, {108ms, {0x7F, 0x22, 0x0D}}}, std::nullopt},
    {"AnErrorWithTheBytesOfACode", {{100ms, {0x04, 0xA1}}, {110ms, {0x7F, 0x22}, true}}, std::nullopt},
    {"AnErrorRightAfterAWholeCode", {{100ms, Code}, {110ms, {}, true}}, std::nullopt},
    {"AnErrorRightBeforeACode", {{100ms, {}, true}, {110ms, Code}}, std::nullopt},
    {"ACodeOnceTheLineHasRestedAfterAnError", {{100ms, {}, true}, {140ms, {}}, {200ms, Code}}, Text(Code)},
    {"ACodeAndThenAnErrorAfterARest", {{100ms, Code}, {140ms, {}}, {200ms, {}, true}}, Text(Code)},
};

class ReceptionOfLineErrors : public ::testing::TestWithParam<LineErrorCase> {};

TEST_P(ReceptionOfLineErrors, MakeTheirBurstNoise)
{
    const auto opened = Clock::time_point{} + 1h;
    ::Reception reception(opened);
    reception.FoundNothing(opened + QuietGap);
    std::chrono::milliseconds last{};
    std::optional<std::string> shown;
    for (const LineErrorCase::Look& look : GetParam().looks) {
        if (look.bytes.empty() && !look.lineError)
            reception.FoundNothing(opened + look.at);
        else
            reception.TakeIn(look.bytes, opened + look.at, look.lineError);
        if (const auto code = reception.TakeCode())
            shown = FormatCardCode(*code);
        last = look.at;
    }
    reception.FoundNothing(opened + last + 100ms);
    if (const auto code = reception.TakeCode())
        shown = FormatCardCode(*code);
    EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Looks, ReceptionOfLineErrors, ::testing::ValuesIn(LineErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// How soon a code is known, and what is looked at meanwhile.
class ReceptionInTime : public ::testing::Test {
protected:
    // Each byte of `line` as it comes, from a line seen at rest.
    void Take(const Line& line)
    {
        for (const Delivery& d : line)
            reception.TakeIn(d.bytes, At(d.at));
    }
    static Clock::time_point At(Micros t) { return Clock::time_point{} + 1h + t; }

    ::Reception reception{At(-1s)};
    void SetUp() override { reception.FoundNothing(At(0ms)); }
};

TEST_F(ReceptionInTime, ASingleCodeIsKnownOnlyOnceTheLineRestsBehindIt)
{
    Take(Paced(10ms, Code));
    EXPECT_FALSE(reception.TakeCode()) << "a sixth byte could still come";
    const Micros lastByte = 10ms + 5 * ByteTime;
    EXPECT_EQ(reception.RestVisibleAt(), At(lastByte + QuietGap));
    reception.FoundNothing(At(lastByte + QuietGap - 1us));
    EXPECT_FALSE(reception.TakeCode());
    reception.FoundNothing(At(lastByte + QuietGap));
    EXPECT_EQ(reception.TakeCode(), std::optional(std::to_array<std::uint8_t>({0x04, 0xA1, 0x3C, 0x7F, 0x22})));
    EXPECT_FALSE(reception.RestVisibleAt()) << "a line seen at rest needs no more looks";
}

TEST_F(ReceptionInTime, AHeldCardIsKnownFromItsSecondRepeatWhileItStillLies)
{
    for (const Bytes& period : {Code, With(Code, {0x0D}), With(Code, CRLF)}) {
        SCOPED_TRACE(period.size());
        reception = ::Reception(At(-1s));
        reception.FoundNothing(At(0ms));
        Take(Paced(10ms, period));
        Take(Paced(40ms, Bytes(period.begin(), period.end() - 1)));
        EXPECT_FALSE(reception.TakeCode()) << "one repeat and a piece";
        Take({{40ms + ByteTime * static_cast<int>(period.size()), {period.back()}}});
        EXPECT_EQ(reception.TakeCode(), std::optional(std::to_array<std::uint8_t>({0x04, 0xA1, 0x3C, 0x7F, 0x22})));
        // The card lies there on: its repeats only have to be seen to end.
        EXPECT_TRUE(reception.DroppingBurst());
        Take(Paced(70ms, period));
        EXPECT_FALSE(reception.TakeCode());
    }
}

TEST_F(ReceptionInTime, ABurstIsDroppedAsSoonAsItCannotBeACode)
{
    const std::pair<const char*, Line> cases[] = {
        {"six bytes, no terminator", Paced(10ms, With(Code, {0x99}))},
        {"a terminator that is not CR, LF or CR LF", Paced(10ms, With(Code, {0x0A, 0x0D}))},
        {"a repeat that differs", Paced(10ms, With(Code, {0x04, 0xA1, 0x3C, 0x7F, 0x23}))},
    };
    for (const auto& [name, line] : cases) {
        reception = ::Reception(At(-1s));
        reception.FoundNothing(At(0ms));
        Take(Line(line.begin(), line.end() - 1));
        EXPECT_FALSE(reception.DroppingBurst()) << name << ": not yet";
        Take({line.back()});
        EXPECT_TRUE(reception.DroppingBurst()) << name;
        reception.FoundNothing(At(line.back().at + QuietGap));
        EXPECT_FALSE(reception.TakeCode()) << name;
        EXPECT_FALSE(reception.DroppingBurst()) << name << ": the next burst is looked at again";
    }
}

}  // namespace
