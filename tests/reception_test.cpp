// Turning what the reader sends into card-code text, one poll tick at a time.

#include "link/CardCode.h"
#include "link/CardReader.h"
#include "sim/PseudoTerminal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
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

class Reception : public ::testing::Test {
protected:
    void SetUp() override
    {
        cardReader.SetPortName(reader.DevicePath());
        ASSERT_TRUE(cardReader.OpenPort());
    }

    // Sends the bytes and waits until the port holds them all.
    void Arrive(std::initializer_list<std::uint8_t> bytes, std::size_t alreadyQueued = 0)
    {
        reader.Send(bytes);
        ASSERT_TRUE(reader.WaitUntilQueued(alreadyQueued + bytes.size()));
    }

    PseudoTerminal reader;
    CardReader cardReader;
};

TEST_F(Reception, WaitsForAWholeCode)
{
    Arrive({0x01, 0x02, 0x03, 0x04});
    EXPECT_FALSE(cardReader.PollReceiver().cardCode);
    EXPECT_FALSE(cardReader.PollReceiver().cardCode);

    Arrive({0x05});  // the four are the program's now, no longer queued in the driver
    EXPECT_EQ(cardReader.PollReceiver().cardCode, "01 02 03 04 05 ");
    EXPECT_FALSE(cardReader.PollReceiver().cardCode);
}

TEST_F(Reception, ShowsTheFirstFiveQueuedBytesAndDropsTheRest)
{
    Arrive({0x00, 0x1F, 0xA0, 0xFF, 0x7E, 0x11, 0x13, 0x0D, 0x0A, 0x03, 0x1A, 0x04});
    EXPECT_EQ(cardReader.PollReceiver().cardCode, "00 1F A0 FF 7E ");
    EXPECT_FALSE(cardReader.PollReceiver().cardCode) << "the other seven bytes must be gone";
}

TEST_F(Reception, PassesEveryByteValueThroughUnchanged)
{
    // XON, XOFF, ^C, CR and LF mean something to a terminal; on this line they are code bytes.
    Arrive({0x11, 0x13, 0x03, 0x0D, 0x0A});
    EXPECT_EQ(cardReader.PollReceiver().cardCode, "11 13 03 0D 0A ");
}

TEST_F(Reception, DoesNothingWhileDisconnected)
{
    cardReader.ClosePort();
    reader.Send({1, 2, 3, 4, 5});
    const PollResult poll = cardReader.PollReceiver();
    EXPECT_FALSE(poll.cardCode);
    EXPECT_FALSE(poll.deviceGone);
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
    while (!sent) {
        if (const PollResult poll = cardReader.PollReceiver(); poll.cardCode)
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
// The tick and the clock are driven here: each piece of a stream is written to the line, and
// waited for until the port holds it, before the first look that comes after its moment.

using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

// Start bit, eight data bits, stop bit at 2400 bit/s.
constexpr Micros ByteTime{4167};

using Bytes = std::vector<std::uint8_t>;

struct Delivery {
    Micros at;    // since the start of the case; the first tick looks at 0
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
const Bytes Flood = [] {
    Bytes bytes(150);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}();

Bytes With(Bytes code, const Bytes& suffix)
{
    code.insert(code.end(), suffix.begin(), suffix.end());
    return code;
}

struct LineCase {
    const char* name;
    Line line;
    std::vector<std::string> shown;  // the field's texts, in order
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

const LineCase LineCases[] = {
    // Bytes that no tick has taken stay until they make a code.
    {"FourBytesThenAFifthMuchLater", {{10ms, {1, 2, 3, 4}}, {1000ms, {5}}}, {"01 02 03 04 05 "}},
    {"ExactlyFive", {{10ms, {0x00, 0x1F, 0xA0, 0xFF, 0x7E}}}, {"00 1F A0 FF 7E "}},
    {"TwelveAtOnce",
     {{10ms, {0x00, 0x1F, 0xA0, 0xFF, 0x7E, 0x11, 0x13, 0x0D, 0x0A, 0x03, 0x1A, 0x04}}},
     {"00 1F A0 FF 7E "}},
    {"FlowControlBytesAreCodeBytes", Paced(10ms, {0x11, 0x13, 0x11, 0x13, 0x11}),
     {"11 13 11 13 11 "}},

    // Codes further apart than the poll: each one at the next tick, as before.
    {"CodesEvery150ms", Every(10ms, 4, 150ms, 1),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
    {"CodesEvery150msCaughtHalfWayByATick", Every(80ms, 4, 150ms, 1),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
    // Quiet counts from the last byte seen: a code soon after the line was found quiet is new.
    {"ACodeRightAfterTheLineWasFoundQuiet", Joined({Paced(10ms, Code), Paced(145ms, NextCard)}),
     {"04 A1 3C 7F 22 ", "70 61 62 63 64 "}},

    // A terminator is the rest of its code's burst, also when a tick cuts it off.
    {"CodeThenCR", Paced(10ms, With(Code, {0x0D})), {"04 A1 3C 7F 22 "}},
    {"CodeThenCRLFCutByATickThenTheNextCode",
     Joined({Paced(75ms, With(Code, {0x0D, 0x0A})), Paced(275ms, With(NextCard, {0x0D, 0x0A}))}),
     {"04 A1 3C 7F 22 ", "70 61 62 63 64 "}},

    // Codes 25 ms apart make one burst: its first code shows, then the next card whole.
    {"CodesEvery25msThenTheNextCard", Joined({Every(10ms, 8, 25ms, 1), Paced(1000ms, NextCard)}),
     {"C0 DE 00 00 01 ", "70 61 62 63 64 "}},
    // 60 ms apart, each code follows a rest of 43 ms: every one shown is whole, one per tick.
    {"CodesEvery60msThenTheNextCard", Joined({Every(10ms, 8, 60ms, 1), Paced(1500ms, NextCard)}),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 03 ", "C0 DE 00 00 05 ", "C0 DE 00 00 06 ", "C0 DE 00 00 08 ",
      "70 61 62 63 64 "}},

    // A held card: its code and nothing else, then the next card laid on the reader whole.
    {"HeldCardThenTheNextCard", Joined({Held(10ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}),
     {"04 A1 3C 7F 22 ", "70 61 62 63 64 "}},
    {"HeldCardRepeatingEvery20msThenTheNextCard",
     Joined({Held(10ms, Code, 1000ms, 20ms), Paced(2000ms, NextCard)}),
     {"04 A1 3C 7F 22 ", "70 61 62 63 64 "}},
    {"HeldCardThroughAUsbAdapterThenTheNextCard",
     InUsbPackets(Joined({Held(10ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)})),
     {"04 A1 3C 7F 22 ", "70 61 62 63 64 "}},

    // A line that never rests shows its first bytes; once it stops the next card shows whole.
    {"FloodThenTheNextCard", Joined({Paced(10ms, Flood), Paced(1500ms, NextCard)}),
     {"00 07 0E 15 1C ", "70 61 62 63 64 "}},

    // Only a burst still arriving at the tick is cut: after a quiet line, the next byte, even
    // 5 ms after the tick that took a code, begins a new one.
    {"ACodeJustAfterATickThatFoundTheLineQuiet",
     Joined({Paced(10ms, Code), Paced(101ms, NextCard)}), {"04 A1 3C 7F 22 ", "70 61 62 63 64 "}},
    {"CodesEvery110ms", Every(0ms, 4, 110ms, 1),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
    {"CodesEvery150msThroughAUsbAdapter", InUsbPackets(Every(80ms, 4, 150ms, 1)),
     {"C0 DE 00 00 01 ", "C0 DE 00 00 02 ", "C0 DE 00 00 03 ", "C0 DE 00 00 04 "}},
};

class ReceptionOverTime : public Reception, public ::testing::WithParamInterface<LineCase> {
protected:
    // Plays the line against the 100 ms tick; the field's texts. Each delivery is taken in at its
    // moment, as the window does when the port turns readable; a tick at the same moment comes
    // after it.
    std::vector<std::string> Play(const Line& line)
    {
        const auto origin = std::chrono::steady_clock::time_point{} + 1h;
        const Micros end = (line.empty() ? 0ms : Micros(line.back().at)) + 500ms;
        std::vector<std::string> shown;
        auto next = line.begin();
        for (Micros tick = 0ms; tick <= end; tick += 100ms) {
            for (; next != line.end() && next->at <= tick; ++next) {
                Deliver(next->bytes);
                EXPECT_EQ(cardReader.ReceiveArrivedBytes(origin + next->at), Arrival::Bytes);
            }
            if (const PollResult poll = cardReader.PollReceiver(origin + tick); poll.cardCode)
                shown.push_back(*poll.cardCode);
        }
        return shown;
    }

    void Deliver(const Bytes& bytes)
    {
        int queued = 0;
        ASSERT_EQ(::ioctl(reader.DeviceFd(), FIONREAD, &queued), 0);
        reader.Send(bytes);
        ASSERT_TRUE(reader.WaitUntilQueued(static_cast<std::size_t>(queued) + bytes.size()));
    }
};

TEST_P(ReceptionOverTime, ShowsOnlyCodesACardSent)
{
    EXPECT_EQ(Play(GetParam().line), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Streams, ReceptionOverTime, ::testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reception, AReconnectForgetsTheBurstBeingDropped)
{
    const auto origin = std::chrono::steady_clock::time_point{} + 1h;
    Arrive({0x01, 0x02, 0x03, 0x04, 0x05});
    EXPECT_EQ(cardReader.PollReceiver(origin).cardCode, "01 02 03 04 05 ");

    // Reconnected at once, before a look could find the line quiet: a fresh line starts fresh.
    cardReader.ClosePort();
    ASSERT_TRUE(cardReader.OpenPort());
    Arrive({0x0A, 0x0B, 0x0C, 0x0D, 0x0E});
    EXPECT_EQ(cardReader.PollReceiver(origin + 10ms).cardCode, "0A 0B 0C 0D 0E ");
}

}  // namespace
