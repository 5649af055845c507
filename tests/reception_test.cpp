// Turning what the reader sends into card-code text, one poll tick at a time.

#include "link/CardCode.h"
#include "link/PortState.h"
#include "link/Receiver.h"
#include "link/SerialConnection.h"
#include "support/PseudoTerminal.h"

#include <array>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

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
        PortName = reader.DevicePath();
        ASSERT_TRUE(OpenPort());
    }

    void TearDown() override
    {
        if (PortOpen)
            ClosePort();
        PortName = "COM4";
    }

    // Sends the bytes and waits until the port holds them all.
    void Arrive(std::initializer_list<std::uint8_t> bytes, std::size_t alreadyQueued = 0)
    {
        reader.Send(bytes);
        ASSERT_TRUE(reader.WaitUntilQueued(alreadyQueued + bytes.size()));
    }

    PseudoTerminal reader;
};

TEST_F(Reception, WaitsForAWholeCode)
{
    Arrive({0x01, 0x02, 0x03, 0x04});
    EXPECT_FALSE(PollReceiver().cardCode);
    EXPECT_FALSE(PollReceiver().cardCode);

    Arrive({0x05}, 4);
    EXPECT_EQ(PollReceiver().cardCode, "01 02 03 04 05 ");
    EXPECT_FALSE(PollReceiver().cardCode);
}

TEST_F(Reception, ShowsTheFirstFiveQueuedBytesAndDropsTheRest)
{
    Arrive({0x00, 0x1F, 0xA0, 0xFF, 0x7E, 0x11, 0x13, 0x0D, 0x0A, 0x03, 0x1A, 0x04});
    EXPECT_EQ(PollReceiver().cardCode, "00 1F A0 FF 7E ");
    EXPECT_FALSE(PollReceiver().cardCode) << "the other seven bytes must be gone";
}

TEST_F(Reception, PassesEveryByteValueThroughUnchanged)
{
    // XON, XOFF, ^C, CR and LF mean something to a terminal; on this line they are code bytes.
    Arrive({0x11, 0x13, 0x03, 0x0D, 0x0A});
    EXPECT_EQ(PollReceiver().cardCode, "11 13 03 0D 0A ");
}

TEST_F(Reception, DoesNothingWhileDisconnected)
{
    ClosePort();
    reader.Send({1, 2, 3, 4, 5});
    const PollResult poll = PollReceiver();
    EXPECT_FALSE(poll.cardCode);
    EXPECT_FALSE(poll.deviceGone);
}

TEST_F(Reception, NoticesAReaderThatHasGone)
{
    reader.Vanish();
    const PollResult poll = PollReceiver();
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
    // would finish before it and the loop would see a single code.
    int codes = 0;
    while (!sent) {
        codes += PollReceiver().cardCode.has_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();

    EXPECT_GT(codes, 1);
}

}  // namespace
