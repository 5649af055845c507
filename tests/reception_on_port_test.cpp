// The reader on its port: what the port holds reaches the reception whole, at the moment of each
// look, and the reader's state follows the port's. A pseudo-terminal stands in for the reader.

#include "link/CardCode.h"
#include "link/CardReader.h"
#include "sim/PseudoTerminal.h"
#include "support/ReaderLines.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <span>
#include <sys/ioctl.h>
#include <thread>
#include <vector>

namespace {

using namespace reader_lines;
using Clock = CardReader::Clock;

// What the bytes take in the driver's queue: it doubles each 0xFF to tell it from the mark of a
// line error.
std::size_t QueuedSize(std::span<const std::uint8_t> bytes)
{
    return bytes.size() + static_cast<std::size_t>(std::ranges::count(bytes, 0xFF));
}

class ReceptionOnPort : public ::testing::Test {
protected:
    // The clock is the test's: the port opens at `origin`, and every look says when it happens.
    void SetUp() override
    {
        cardReader.SetPortName(reader.DevicePath());
        ASSERT_TRUE(cardReader.OpenPort(origin));
    }

    // A look that finds the line quiet QuietGap after the open: what comes next begins a code.
    void SeeTheLineRest() { ASSERT_EQ(cardReader.PollReceiver(origin + QuietGap).found, Found::Nothing); }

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

TEST_F(ReceptionOnPort, ShowsACodeOnceTheLineHasRestedBehindIt)
{
    SeeTheLineRest();
    Arrive({0x01, 0x02, 0x03, 0x04});
    EXPECT_FALSE(cardReader.PollReceiver(origin + 50ms).cardCode);
    EXPECT_FALSE(cardReader.PollReceiver(origin + 60ms).cardCode);

    Arrive({0x05});  // the four are the program's now, no longer queued in the driver
    EXPECT_FALSE(cardReader.PollReceiver(origin + 70ms).cardCode) << "a sixth byte could still come";
    EXPECT_EQ(cardReader.NextLookDue(), origin + 70ms + QuietGap);
    EXPECT_EQ(cardReader.PollReceiver(origin + 70ms + QuietGap).cardCode, "01 02 03 04 05 ");
    EXPECT_FALSE(cardReader.PollReceiver(origin + 200ms).cardCode);
}

TEST_F(ReceptionOnPort, TwelveQueuedBytesAreNoCode)
{
    SeeTheLineRest();
    Arrive({0x00, 0x1F, 0xA0, 0xFF, 0x7E, 0x11, 0x13, 0x0D, 0x0A, 0x03, 0x1A, 0x04});
    EXPECT_FALSE(cardReader.PollReceiver(origin + 50ms).cardCode);
    EXPECT_FALSE(cardReader.PollReceiver(origin + 150ms).cardCode);
}

TEST_F(ReceptionOnPort, PassesEveryByteValueThroughUnchanged)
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
        ASSERT_EQ(cardReader.PollReceiver(now).found, Found::Nothing);  // the line rests
        reader.Send(bytes);
        ASSERT_TRUE(reader.WaitUntilQueued(QueuedSize(bytes)));
        ASSERT_EQ(cardReader.PollReceiver(now + 10ms).found, Found::Bytes);
        EXPECT_EQ(cardReader.PollReceiver(now + 10ms + QuietGap).cardCode, text);
    }
}

TEST_F(ReceptionOnPort, DoesNothingWhileDisconnected)
{
    cardReader.ClosePort();
    reader.Send({1, 2, 3, 4, 5});
    const PollResult poll = cardReader.PollReceiver();
    EXPECT_FALSE(poll.cardCode);
    EXPECT_EQ(poll.found, Found::Nothing);
    EXPECT_FALSE(cardReader.NextLookDue());
}

TEST_F(ReceptionOnPort, NoticesAReaderThatHasGone)
{
    reader.Vanish();
    // As the window does: it looks each time the system says the port has something to say, as a
    // hang-up does, which can reach the port a moment after the reader's side has closed.
    PollResult poll;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (poll.found != Found::DeviceGone && std::chrono::steady_clock::now() < deadline) {
        pollfd port{.fd = cardReader.WatchHandle(), .events = POLLIN, .revents = 0};
        ::poll(&port, 1, 100);
        poll = cardReader.PollReceiver();
        EXPECT_FALSE(poll.cardCode);
    }
    EXPECT_EQ(poll.found, Found::DeviceGone);
}

TEST_F(ReceptionOnPort, KeepsUpWithAFloodWithoutWaiting)
{
    SeeTheLineRest();
    // 64 KB is far more than the kernel queues at once, so the writer blocks until looks drain it.
    std::vector<std::uint8_t> flood(64 * 1024);
    for (std::size_t i = 0; i < flood.size(); ++i)
        flood[i] = static_cast<std::uint8_t>(i * 7);
    std::atomic<bool> sent = false;
    std::thread writer([&] {
        reader.Send(flood);
        sent = true;
    });

    // Each look returns with what was queued when it looked; if one waited for more, the writer
    // would finish during it and the loop would end after a single look. The flood is one burst,
    // and no code.
    int looks = 0;
    std::vector<std::string> codes;
    auto now = origin + QuietGap;
    while (!sent) {
        now += 1ms;
        if (const PollResult poll = cardReader.PollReceiver(now); poll.cardCode)
            codes.push_back(*poll.cardCode);
        ++looks;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();

    EXPECT_GT(looks, 1);
    EXPECT_TRUE(codes.empty()) << codes.front();
}

// The reader on the fixture's port, driven by the test's clock.
class ReaderOnPort final : public Receiver {
public:
    ReaderOnPort(PseudoTerminal& line, CardReader& reader, Clock::time_point origin)
        : line_(line), reader_(reader), origin_(origin)
    {
    }

    void Connect(Micros at, CodeEnd end) override
    {
        reader_.ClosePort();
        reader_.SetCodeEnd(end);
        line_.DiscardUnread();
        EXPECT_TRUE(reader_.OpenPort(At(at)));
    }
    void Deliver(const Bytes& bytes) override
    {
        int queued = 0;
        ASSERT_EQ(::ioctl(line_.DeviceFd(), FIONREAD, &queued), 0);
        line_.Send(bytes);
        ASSERT_TRUE(line_.WaitUntilQueued(static_cast<std::size_t>(queued) + QueuedSize(bytes)));
    }
    std::optional<std::string> Look(Micros at) override { return reader_.PollReceiver(At(at)).cardCode; }
    std::optional<Micros> LookDue() const override
    {
        const std::optional<Clock::time_point> due = reader_.NextLookDue();
        if (!due)
            return std::nullopt;
        return std::chrono::duration_cast<Micros>(*due - At(0ms));
    }

private:
    Clock::time_point At(Micros t) const { return origin_ + 1s + t; }

    PseudoTerminal& line_;
    CardReader& reader_;
    Clock::time_point origin_;
};

// A few of the reception's cases end to end: what the reader reads off the port, and how.
const LineCase PortCases[] = {
    {"ExactlyFiveWith0xFF", {{10ms, {0x00, 0x1F, 0xA0, 0xFF, 0x7E}}}, {"00 1F A0 FF 7E "}},
    {"TwelveAtOnceThenTheNextCardAfterARest", Joined({{{10ms, Twelve}}, Paced(105ms, NextCard)}),
     {Text(NextCard)}},
    {"AStrayByte20msBeforeACard", Joined({{{10ms, {0x99}}}, Paced(30ms - ByteTime, Code)}), {}},
    {"HeldCardThroughAUsbAdapterThenTheNextCard",
     InUsbPackets(Joined({Held(10ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)})),
     {Text(Code), Text(NextCard)}},
    {"ConnectedOntoAHeldCardAfterItsThirdByte",
     Joined({Held(-13ms, Code, 1000ms, 30ms), Paced(2000ms, NextCard)}), {Text(NextCard)}, {}, 0ms},
    {"HeldCardWhileTheProgramIsHeldUp",
     Joined({Held(10ms, Code, 2000ms, 30ms), Paced(3000ms, NextCard)}), {Text(Code), Text(NextCard)},
     StallsEvery300ms(200ms, 2000ms)},
};

class ReaderOverTime : public ReceptionOnPort, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReaderOverTime, ShowsOnlyCodesACardSent)
{
    ReaderOnPort onPort(reader, cardReader, origin);
    EXPECT_EQ(Play(GetParam(), onPort), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Streams, ReaderOverTime, ::testing::ValuesIn(PortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceptionOnPort, AReconnectStartsInsideWhateverTheReaderIsSending)
{
    SeeTheLineRest();
    Arrive({0x01, 0x02, 0x03, 0x04, 0x05});
    ASSERT_EQ(cardReader.PollReceiver(origin + 50ms).found, Found::Bytes);
    EXPECT_EQ(cardReader.PollReceiver(origin + 100ms).cardCode, "01 02 03 04 05 ");

    // Reconnected at once: until a look sees the fresh line rest, its bytes are not a code.
    cardReader.ClosePort();
    const auto reopened = origin + 110ms;
    ASSERT_TRUE(cardReader.OpenPort(reopened));
    EXPECT_EQ(cardReader.NextLookDue(), reopened + QuietGap);
    Arrive({0x0A, 0x0B, 0x0C, 0x0D, 0x0E});
    EXPECT_FALSE(cardReader.PollReceiver(reopened + 10ms).cardCode);

    EXPECT_EQ(cardReader.PollReceiver(reopened + 10ms + QuietGap).found, Found::Nothing);
    EXPECT_FALSE(cardReader.NextLookDue()) << "a line seen at rest needs no more looks";
    Arrive({0x1A, 0x1B, 0x1C, 0x1D, 0x1E});
    EXPECT_FALSE(cardReader.PollReceiver(reopened + 100ms).cardCode);
    EXPECT_EQ(cardReader.PollReceiver(reopened + 200ms).cardCode, "1A 1B 1C 1D 1E ");
}

}  // namespace
