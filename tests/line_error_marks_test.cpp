// Bytes that came with a line error, and breaks, as the driver marks them in what it hands over.

#include "link/CardReader.h"
#include "serial/LineErrorMarksPosix.h"

#include <chrono>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct MarksCase {
    const char* name;
    std::vector<Bytes> reads;     // what successive reads hand over
    Bytes data;                   // all that is left of them
    std::vector<bool> lineError;  // per read
};

const MarksCase Cases[] = {
    {"PlainBytesPass", {{0x04, 0xA1, 0x3C, 0x7F, 0x22}}, {0x04, 0xA1, 0x3C, 0x7F, 0x22}, {false}},
    {"ADoubled0xFFIsOneByte", {{0xFF, 0xFF, 0x00, 0xFF, 0xFF}}, {0xFF, 0x00, 0xFF}, {false}},
    {"AByteWithAFramingErrorIsLeftOut", {{0x04, 0xFF, 0x00, 0xA1, 0x3C}}, {0x04, 0x3C}, {true}},
    {"ABreakIsLeftOut", {{0x04, 0xFF, 0x00, 0x00, 0x3C}}, {0x04, 0x3C}, {true}},
    {"ADoubled0xFFSplitBetweenReads", {{0x01, 0xFF}, {0xFF, 0x02}}, {0x01, 0xFF, 0x02}, {false, false}},
    {"AMarkSplitAfterItsFirstByte", {{0x01, 0xFF}, {0x00, 0x99, 0x02}}, {0x01, 0x02}, {false, true}},
    {"AMarkSplitBeforeItsLastByte", {{0x01, 0xFF, 0x00}, {0x99, 0x02}}, {0x01, 0x02}, {false, true}},
    {"AnErrorOnlyCountsForTheReadItEndsIn", {{0xFF, 0x00, 0x99}, {0x05}}, {0x05}, {true, false}},
};

class LineErrorMarksTest : public ::testing::TestWithParam<MarksCase> { };

TEST_P(LineErrorMarksTest, LeavesTheDataAndTellsOfErrors)
{
    LineErrorMarks marks;
    Bytes data;
    std::vector<bool> lineError;
    for (Bytes read : GetParam().reads) {
        const LineErrorMarks::Unmarked unmarked = marks.Unmark(read);
        data.insert(data.end(), read.begin(), read.begin() + static_cast<std::ptrdiff_t>(unmarked.size));
        lineError.push_back(unmarked.lineError);
    }
    EXPECT_EQ(data, GetParam().data);
    EXPECT_EQ(lineError, GetParam().lineError);
}

INSTANTIATE_TEST_SUITE_P(Reads, LineErrorMarksTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A port whose driver hands over the line as it marked it, one scripted read at a time, and takes
// the marks out as the serial port does.
class MarkedReads final : public ReaderPorts {
public:
    explicit MarkedReads(std::deque<Bytes>& reads) : reads_(reads) {}

    Result<std::unique_ptr<ReaderPort>, PortOpenFailure> Open(const std::string&) override
    {
        return std::unique_ptr<ReaderPort>(std::make_unique<Port>(reads_));
    }
    Result<std::unique_ptr<ReaderPort>, PortOpenFailure> OpenIfSameDevice(const std::string& name,
                                                                          const SerialDeviceIdentity&) override
    {
        return Open(name);
    }

private:
    class Port final : public ReaderPort {
    public:
        explicit Port(std::deque<Bytes>& reads) : reads_(reads) {}
        Result<std::size_t> QueuedBytes() override { return reads_.empty() ? 0 : reads_.front().size(); }
        Result<SerialPort::Received> Read(std::span<std::uint8_t> buffer) override
        {
            if (reads_.empty())
                return SerialPort::Received{.read = 0, .size = 0, .lineError = false};
            const Bytes read = reads_.front();
            reads_.pop_front();
            std::ranges::copy(read, buffer.begin());
            const LineErrorMarks::Unmarked unmarked = marks_.Unmark(buffer.first(read.size()));
            return SerialPort::Received{
                .read = read.size(), .size = unmarked.size, .lineError = unmarked.lineError};
        }
        SerialPort::Handle WatchHandle() const override { return {}; }
        const std::optional<SerialDeviceIdentity>& Device() const override { return device_; }

    private:
        std::deque<Bytes>& reads_;
        LineErrorMarks marks_;
        std::optional<SerialDeviceIdentity> device_;
    };

    std::deque<Bytes>& reads_;
};

// A code with its terminator (from a reader known to end its codes with CR), whose third byte came with a framing error: left out, the other five
// bytes would have a code's shape. However the marks fall between reads, no code shows, and the
// card shows when it is laid again.
TEST(LineErrorMarksOnTheLine, MakeTheCodeTheyFallInNoise)
{
    using namespace std::chrono_literals;
    const std::vector<std::vector<Bytes>> splits = {
        {{0x04, 0xA1, 0xFF, 0x00, 0x3C, 0x7F, 0x22, 0x0D}},
        {{0x04, 0xA1}, {0xFF, 0x00, 0x3C}, {0x7F, 0x22, 0x0D}},
        {{0x04, 0xA1, 0xFF}, {0x00, 0x3C}, {0x7F, 0x22, 0x0D}},
        {{0x04, 0xA1, 0xFF, 0x00}, {0x3C}, {0x7F, 0x22, 0x0D}},
        {{0x04, 0xA1}, {0xFF}, {0x00}, {0x3C}, {0x7F, 0x22, 0x0D}},
        {{0x04, 0xA1}, {0xFF, 0x00, 0x00}, {0x3C, 0x7F, 0x0D}},  // a break in place of a byte
    };
    for (const std::vector<Bytes>& split : splits) {
        std::deque<Bytes> reads;
        MarkedReads ports(reads);
        CardReader reader(ports);
        reader.SetCodeEnd(CodeEnd::CR);
        const auto opened = CardReader::Clock::time_point{} + 1h;
        ASSERT_TRUE(reader.OpenPort(opened));
        auto now = opened + 100ms;
        ASSERT_FALSE(reader.PollReceiver(now).cardCode);  // the line rests
        std::optional<std::string> shown;
        for (const Bytes& read : split) {
            reads.push_back(read);
            now += 4ms;
            if (const PollResult poll = reader.PollReceiver(now); poll.cardCode)
                shown = poll.cardCode;
        }
        for (const Bytes& card : {Bytes{}, Bytes{0x04, 0xA1, 0x3C, 0x7F, 0x22, 0x0D}, Bytes{}}) {
            if (!card.empty())
                reads.push_back(card);
            now += 100ms;
            if (const PollResult poll = reader.PollReceiver(now); poll.cardCode)
                shown = shown.value_or("") + *poll.cardCode;
        }
        EXPECT_EQ(shown, "04 A1 3C 7F 22 ") << "a split into " << split.size() << " reads";
    }
}

}  // namespace
