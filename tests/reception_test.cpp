// Turning what the reader sends into card-code text, one poll tick at a time.

#include "link/CardCode.h"
#include "link/CardReader.h"
#include "sim/PseudoTerminal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <span>
#include <sys/ioctl.h>
#include <thread>
#include <vector>

namespace {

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

using namespace std::chrono_literals;
using Clock = CardReader::Clock;

// What the bytes take in the driver's queue: it doubles each 0xFF to tell it from the mark of a
// line error.
std::size_t QueuedSize(std::span<const std::uint8_t> bytes)
{
    return bytes.size() + static_cast<std::size_t>(std::ranges::count(bytes, 0xFF));
}

class Reception : public ::testing::Test {
protected:
    // The clock is the test's: the port opens at `origin`, and every look says when it happens.
    void SetUp() override
    {
        cardReader.SetPortName(reader.DevicePath());
        ASSERT_TRUE(cardReader.OpenPort(origin));
    }

    // A look that finds the line quiet QuietGap after the open: what comes next begins a code.
    void SeeTheLineRest() { ASSERT_EQ(cardReader.ReceiveArrivedBytes(origin + QuietGap), Arrival::Nothing); }

    // Sends the bytes and waits until the port holds them all.
    void Arrive(std::initializer_list<std::uint8_t> bytes)
    {
        reader.Send(bytes);
        ASSERT_TRUE(reader.WaitUntilQueued(QueuedSize(bytes)));
    }

    const Clock::time_point origin = Clock::time_point{} + 1h;
    PseudoTerminal reader;
    CardReader cardReader;
};

TEST_F(Reception, WaitsForAWholeCode)
{
    SeeTheLineRest();
    Arrive({0x01, 0x02, 0x03, 0x04});
    EXPECT_FALSE(cardReader.PollReceiver(origin + 50ms).cardCode);
    EXPECT_FALSE(cardReader.PollReceiver(origin + 60ms).cardCode);

    Arrive({0x05});  // the four are the program's now, no longer queued in the driver
    EXPECT_EQ(cardReader.PollReceiver(origin + 70ms).cardCode, "01 02 03 04 05 ");
    EXPECT_FALSE(cardReader.PollReceiver(origin + 80ms).cardCode);
}

TEST_F(Reception, ShowsTheFirstFiveQueuedBytesAndDropsTheRest)
{
    SeeTheLineRest();
    Arrive({0x00, 0x1F, 0xA0, 0xFF, 0x7E, 0x11, 0x13, 0x0D, 0x0A, 0x03, 0x1A, 0x04});
    EXPECT_EQ(cardReader.PollReceiver(origin + 50ms).cardCode, "00 1F A0 FF 7E ");
    EXPECT_FALSE(cardReader.PollReceiver(origin + 150ms).cardCode) << "the other seven bytes must be gone";
}

TEST_F(Reception, PassesEveryByteValueThroughUnchanged)
{
    // XON, XOFF, ^C, CR and LF mean something to a terminal; on this line they are code bytes. The
    // driver doubles 0xFF to tell it from the mark of a line error, which begins 0xFF 0x00.
    const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
        {{0x11, 0x13, 0x03, 0x0D, 0x0A}, "11 13 03 0D 0A "},
        {{0xFF, 0x00, 0xFF, 0xFF, 0x00}, "FF 00 FF FF 00 "},
        {{0x00, 0xFF, 0x00, 0x00, 0xFF}, "00 FF 00 00 FF "},
    };
    auto now = origin;
    for (const auto& [bytes, text] : cases) {
        now += 1s;
        ASSERT_EQ(cardReader.ReceiveArrivedBytes(now), Arrival::Nothing);  // the line rests
        reader.Send(bytes);
        ASSERT_TRUE(reader.WaitUntilQueued(QueuedSize(bytes)));
        EXPECT_EQ(cardReader.PollReceiver(now + 10ms).cardCode, text);
    }
}

TEST_F(Reception, DoesNothingWhileDisconnected)
{
    cardReader.ClosePort();
    reader.Send({1, 2, 3, 4, 5});
    const PollResult poll = cardReader.PollReceiver();
    EXPECT_FALSE(poll.cardCode);
    EXPECT_FALSE(poll.deviceGone);
    EXPECT_FALSE(cardReader.NextLookDue());
}

TEST_F(Reception, NoticesAReaderThatHasGone)
{
    reader.Vanish();
    const PollResult poll = cardReader.PollReceiver();
    EXPECT_TRUE(poll.deviceGone);
    EXPECT_FALSE(poll.cardCode);
}

TEST_F(Reception, KeepsUpWithAFloodWithoutWaiting)
{
    SeeTheLineRest();
    // 64 KB is far more than the kernel queues at once, so the writer blocks until ticks drain it.
    std::vector<std::uint8_t> flood(64 * 1024);
    for (std::size_t i = 0; i < flood.size(); ++i)
        flood[i] = static_cast<std::uint8_t>(i * 7);
    std::atomic<bool> sent = false;
    std::thread writer([&] {
        reader.Send(flood);
        sent = true;
    });

    // Each tick returns with what was queued when it looked; if one waited for more, the writer
    // would finish during it and the loop would end after a single tick. The flood is one burst,
    // so it shows one code, its first bytes.
    int ticks = 0;
    std::vector<std::string> codes;
    auto now = origin + QuietGap;
    while (!sent) {
        now += 1ms;
        if (const PollResult poll = cardReader.PollReceiver(now); poll.cardCode)
            codes.push_back(*poll.cardCode);
        ++ticks;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();

    EXPECT_GT(ticks, 1);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), "00 07 0E 15 1C ");
}

// --- the line over time --------------------------------------------------------------------------
// The looks and the clock are driven here, as the main window drives them: a look as each piece
// of the stream reaches the port, a look when the reader says the line may have rested, and a tick
// every 100 ms. Each piece is written to the line, and waited for until the port holds it, before
// the first look that comes after its moment.

using Micros = std::chrono::microseconds;

// Start bit, eight data bits, stop bit at 2400 bit/s.
constexpr Micros ByteTime{4167};

using Bytes = std::vector<std::uint8_t>;

struct Delivery {
    Micros at;    // since the port was opened; what came before it never reaches the program
    Bytes bytes;  // reaching the port together
};
using Line = std::vector<Delivery>;

// Each byte on its own as its stop bit is through, as a UART or the simulator hands them over.
Line Paced(Micros start, const Bytes& bytes)
{
    Line line;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        line.push_back({start + ByteTime * static_cast<int>(i + 1), {bytes[i]}});
    return line;
}

// A card held on the reader: its code again every `repeat` for `hold`.
Line Held(Micros start, const Bytes& code, Micros hold, Micros repeat)
{
    Line line;
    for (Micros at = start; at < start + hold; at += repeat)
        std::ranges::copy(Paced(at, code), std::back_inserter(line));
    return line;
}

// Codes counting up from `first`, one every `every`.
Line Every(Micros start, int count, Micros every, std::uint8_t first)
{
    Line line;
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<std::uint8_t>(first + i);
        std::ranges::copy(Paced(start + every * i, {0xC0, 0xDE, 0x00, 0x00, n}),
                          std::back_inserter(line));
    }
    return line;
}

// A USB adapter hands bytes over in packets, at the end of each 16 ms of its latency timer.
Line InUsbPackets(const Line& paced)
{
    constexpr Micros latencyTimer = 16ms;
    Line line;
    for (const Delivery& d : paced) {
        const Micros handed = (d.at / latencyTimer + 1) * latencyTimer;
        if (line.empty() || line.back().at != handed)
            line.push_back({handed, {}});
        std::ranges::copy(d.bytes, std::back_inserter(line.back().bytes));
    }
    return line;
}

Line Joined(std::initializer_list<Line> pieces)
{
    Line line;
    for (const Line& piece : pieces)
        std::ranges::copy(piece, std::back_inserter(line));
    std::ranges::stable_sort(line, {}, &Delivery::at);
    return line;
}

const Bytes Code = {0x04, 0xA1, 0x3C, 0x7F, 0x22};
const Bytes NextCard = {0x70, 0x61, 0x62, 0x63, 0x64};
const Bytes Twelve = {0x00, 0x1F, 0xA0, 0xFF, 0x7E, 0x11, 0x13, 0x0D, 0x0A, 0x03, 0x1A, 0x04};
const Bytes Flood = [] {
    Bytes bytes(150);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}();
const Bytes CRLF = {0x0D, 0x0A};

Bytes With(Bytes code, const Bytes& suffix)
{
    code.insert(code.end(), suffix.begin(), suffix.end());
    return code;
}

std::string Text(const Bytes& code)
{
    std::array<std::uint8_t, CardCodeLength> bytes{};
    std::ranges::copy(code, bytes.begin());
    return FormatCardCode(bytes);
}

// The program held up (a busy, swapping or sleeping computer): nothing looks from `from` until
// `to`, while the line goes on. Then the port, which has turned readable, and the timers that
// expired meanwhile each get one look, as an event loop catches up.
struct Stall {
    Micros from;
    Micros to;
};

// Held up for 150 ms every 300 ms, from `start` on.
std::vector<Stall> StallsEvery300ms(Micros start, Micros until)
{
    std::vector<Stall> stalls;
    for (Micros at = start; at < until; at += 300ms)
        stalls.push_back({at, at + 150ms});
    return stalls;
}

struct LineCase {
    const char* name;
    Line line;
    std::vector<std::string> shown;  // the field's texts, in order
    std::vector<Stall> stalls = {};
    // When Połącz was pressed; by default long enough before the line starts for a look to have
    // seen it rest.
    Micros connectedAt = -500ms;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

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

class ReceptionOverTime : public Reception, public ::testing::WithParamInterface<LineCase> {
protected:
    // Plays the line against the looks the window makes; the field's texts. At one moment the
    // bytes reach the port first, then the look they cause, then a look that was due, then the
    // tick.
    std::vector<std::string> Play(const LineCase& c)
    {
        cardReader.ClosePort();
        reader.DiscardUnread();
        EXPECT_TRUE(cardReader.OpenPort(At(c.connectedAt)));

        const Micros end = (c.line.empty() ? 0ms : c.line.back().at) + 500ms;
        std::vector<std::string> shown;
        // What the reader sent before the port was open never reaches the program.
        auto next = std::ranges::find_if(c.line, [&](const Delivery& d) { return d.at >= c.connectedAt; });
        Micros nextTick = c.connectedAt + 100ms;
        std::optional<Micros> lastDueLook;
        while (nextTick <= end) {
            const std::optional<Micros> due = Due();
            Micros now = nextTick;
            if (next != c.line.end())
                now = std::min(now, next->at);
            if (due && due != lastDueLook)
                now = std::min(now, *due);

            if (const auto stall = std::ranges::find_if(
                    c.stalls, [&](const Stall& s) { return now >= s.from && now < s.to; });
                stall != c.stalls.end()) {
                // The line goes on; then one look for the readable port, one for the rest that
                // was due, and one tick if any came due.
                for (; next != c.line.end() && next->at < stall->to; ++next)
                    Deliver(next->bytes);
                cardReader.ReceiveArrivedBytes(At(stall->to));
                cardReader.ReceiveArrivedBytes(At(stall->to));
                if (nextTick < stall->to) {
                    Tick(stall->to, shown);
                    while (nextTick <= stall->to)
                        nextTick += 100ms;
                }
                continue;
            }

            bool arrived = false;
            for (; next != c.line.end() && next->at == now; ++next) {
                Deliver(next->bytes);
                arrived = true;
            }
            if (arrived) {
                EXPECT_EQ(cardReader.ReceiveArrivedBytes(At(now)), Arrival::Bytes);
            }
            if (due && *due == now && due != lastDueLook) {
                // Once for each moment: a look that finds the line not yet at rest is not
                // repeated at that same moment.
                lastDueLook = due;
                cardReader.ReceiveArrivedBytes(At(now));
            }
            if (nextTick == now) {
                Tick(now, shown);
                nextTick += 100ms;
            }
        }
        return shown;
    }

    // The moment `t` of a case on the test's clock.
    Clock::time_point At(Micros t) const { return origin + 1s + t; }

    std::optional<Micros> Due() const
    {
        const std::optional<Clock::time_point> due = cardReader.NextLookDue();
        if (!due)
            return std::nullopt;
        return std::chrono::duration_cast<Micros>(*due - At(0ms));
    }

    void Tick(Micros now, std::vector<std::string>& shown)
    {
        if (const PollResult poll = cardReader.PollReceiver(At(now)); poll.cardCode)
            shown.push_back(*poll.cardCode);
    }

    void Deliver(const Bytes& bytes)
    {
        int queued = 0;
        ASSERT_EQ(::ioctl(reader.DeviceFd(), FIONREAD, &queued), 0);
        reader.Send(bytes);
        ASSERT_TRUE(reader.WaitUntilQueued(static_cast<std::size_t>(queued) + QueuedSize(bytes)));
    }
};

TEST_P(ReceptionOverTime, ShowsOnlyCodesACardSent)
{
    EXPECT_EQ(Play(GetParam()), GetParam().shown);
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

TEST_F(Reception, AReconnectStartsInsideWhateverTheReaderIsSending)
{
    SeeTheLineRest();
    Arrive({0x01, 0x02, 0x03, 0x04, 0x05});
    EXPECT_EQ(cardReader.PollReceiver(origin + 100ms).cardCode, "01 02 03 04 05 ");

    // Reconnected at once: until a look sees the fresh line rest, its bytes are not a code.
    cardReader.ClosePort();
    const auto reopened = origin + 110ms;
    ASSERT_TRUE(cardReader.OpenPort(reopened));
    EXPECT_EQ(cardReader.NextLookDue(), reopened + QuietGap);
    Arrive({0x0A, 0x0B, 0x0C, 0x0D, 0x0E});
    EXPECT_FALSE(cardReader.PollReceiver(reopened + 10ms).cardCode);

    EXPECT_EQ(cardReader.ReceiveArrivedBytes(reopened + 10ms + QuietGap), Arrival::Nothing);
    EXPECT_FALSE(cardReader.NextLookDue()) << "a line seen at rest needs no more looks";
    Arrive({0x1A, 0x1B, 0x1C, 0x1D, 0x1E});
    EXPECT_EQ(cardReader.PollReceiver(reopened + 100ms).cardCode, "1A 1B 1C 1D 1E ");
}

}  // namespace
