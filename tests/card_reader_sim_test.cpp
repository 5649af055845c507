#include "platform/UniqueFd.h"
#include "sim/GeneratedCode.h"
#include "sim/Options.h"
#include "sim/TypedCode.h"
#include "support/ChildProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

struct Case {
    const char* line;
    const char* expected;  // the code as CardText, "" for a line without a code, "!" for an error
};

const Case Cases[] = {
    {"04 A1 3C 7F 22", "04 A1 3C 7F 22"},
    {"04A13C7F22", "04 A1 3C 7F 22"},
    {"04a1 3c7f22", "04 A1 3C 7F 22"},
    {"\t 00 ff 11 13 80 \r", "00 FF 11 13 80"},
    {"", ""},
    {"   ", ""},
    {"# a comment", ""},
    {"  # indented comment", ""},
    {"04 A1 3C 7F", "!"},
    {"04 A1 3C 7F 22 33", "!"},
    {"4 A1 3C 7F 22", "!"},
    {"04 A1 3C 7F 2", "!"},
    {"04 A1 3C 7F 2G", "!"},
    {"0x04 A1 3C 7F", "!"},
    {"04,A1,3C,7F,22", "!"},
};

// A failure names the case by its text rather than by its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class ParseTypedCodeTest : public testing::TestWithParam<Case> {};

TEST_P(ParseTypedCodeTest, ReadsCodeOrRejectsLine)
{
    const Case& c = GetParam();
    const auto parsed = ParseTypedCode(c.line);
    if (std::string_view(c.expected) == "!") {
        ASSERT_FALSE(parsed) << c.line;
        EXPECT_FALSE(parsed.Error().text.empty());
        EXPECT_EQ(parsed.Error().text.find('\n'), std::string::npos);
        return;
    }
    ASSERT_TRUE(parsed) << c.line << ": " << parsed.Error().text;
    if (std::string_view(c.expected).empty()) {
        EXPECT_FALSE(*parsed) << c.line;
    } else {
        ASSERT_TRUE(*parsed) << c.line;
        EXPECT_EQ(CardText(**parsed), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, ParseTypedCodeTest, testing::ValuesIn(Cases));

struct OptionsCase {
    std::vector<const char*> args;
    bool valid;
    int everyMs = 0;
    int holdMs = 0;
    int repeatMs = 30;
    std::vector<std::uint8_t> suffix = {};
    int noiseBytes = 0;
    int packetMs = 0;
    int noiseGapMinMs = -1;
    int noiseGapMaxMs = -1;
    int floodMs = 0;
    std::optional<std::uint8_t> lastByte = std::nullopt;
    std::optional<std::uint8_t> floodByte = std::nullopt;
    bool sharedPort = false;
};

const OptionsCase OptionCases[] = {
    {{}, true},
    {{"--every", "25", "--count"}, true, 25},
    {{"--every", "1"}, true, 1},
    {{"--hold", "1000"}, true, 0, 1000},
    {{"--every", "2000", "--hold", "1000", "--repeat", "20"}, true, 2000, 1000, 20},
    {{"--suffix", "0D0A"}, true, 0, 0, 30, {0x0D, 0x0A}},
    {{"--suffix", "0d"}, true, 0, 0, 30, {0x0D}},
    {.args = {"--noise", "1"}, .valid = true, .noiseBytes = 1},
    {.args = {"--every", "3000", "--count", "--noise", "16"}, .valid = true, .everyMs = 3000, .noiseBytes = 16},
    {.args = {"--packets", "16", "--hold", "1000"}, .valid = true, .holdMs = 1000, .packetMs = 16},
    {.args = {"--noise", "1", "--noise-gap", "100"}, .valid = true, .noiseBytes = 1, .noiseGapMinMs = 100,
     .noiseGapMaxMs = 100},
    {.args = {"--every", "730", "--count", "--noise", "4", "--noise-gap", "5-38"}, .valid = true, .everyMs = 730,
     .noiseBytes = 4, .noiseGapMinMs = 5, .noiseGapMaxMs = 38},
    {.args = {"--noise-gap", "0", "--noise", "2"}, .valid = true, .noiseBytes = 2, .noiseGapMinMs = 0,
     .noiseGapMaxMs = 0},  // glued on: no silence at all
    {.args = {"--every", "80", "--noise", "1", "--noise-gap", "39"}, .valid = true, .everyMs = 80, .noiseBytes = 1,
     .noiseGapMinMs = 39, .noiseGapMaxMs = 39},
    {.args = {"--every", "730", "--flood", "250"}, .valid = true, .everyMs = 730, .floodMs = 250},
    {.args = {"--packets", "16", "--flood", "729", "--every", "730"}, .valid = true, .everyMs = 730, .packetMs = 16,
     .floodMs = 729},
    {.args = {"--every", "730", "--count", "--last", "0D"}, .valid = true, .everyMs = 730, .lastByte = 0x0D},
    {.args = {"--last", "0a", "--every", "100", "--random"}, .valid = true, .everyMs = 100, .lastByte = 0x0A},
    {.args = {"--every", "730", "--flood", "250", "--flood-byte", "00"}, .valid = true, .everyMs = 730,
     .floodMs = 250, .floodByte = 0x00},
    {.args = {"--flood-byte", "ff", "--every", "730", "--flood", "42", "--packets", "16"}, .valid = true,
     .everyMs = 730, .packetMs = 16, .floodMs = 42, .floodByte = 0xFF},
    {.args = {"--shared-port", "--every", "730", "--count"}, .valid = true, .everyMs = 730, .sharedPort = true},
    {{"--repeat", "30"}, false},                // a repeat needs a held card
    {{"--hold"}, false},
    {{"--hold", "0"}, false},
    {{"--hold", "-5"}, false},
    {{"--every", "25ms"}, false},
    {{"--suffix", ""}, false},
    {{"--suffix", "0D0"}, false},
    {{"--suffix", "0G"}, false},
    {{"--suffix", "+D"}, false},
    {{"--suffix", "000102030405060708"}, false},  // nine bytes
    {{"--count"}, false},
    {{"--every", "10", "--random", "--count"}, false},
    {{"--wait"}, false},
    {{"--noise"}, false},
    {{"--noise", "0"}, false},
    {{"--noise", "17"}, false},  // more than a glitch
    {{"--noise", "2x"}, false},
    {{"--noise", "FF"}, false},  // a count, not a byte
    {{"--packets"}, false},
    {{"--packets", "0"}, false},
    {{"--packets", "16ms"}, false},
    {{"--noise-gap", "5"}, false},  // a gap needs stray bytes before it
    {{"--noise", "1", "--noise-gap"}, false},
    {{"--noise", "1", "--noise-gap", "38-5"}, false},
    {{"--noise", "1", "--noise-gap", "-5"}, false},
    {{"--noise", "1", "--noise-gap", "5-"}, false},
    {{"--noise", "1", "--noise-gap", "5--38"}, false},
    {{"--noise", "1", "--noise-gap", "5-38-40"}, false},
    {{"--noise", "1", "--noise-gap", "5ms"}, false},
    {{"--every", "80", "--noise", "1", "--noise-gap", "40"}, false},  // not between the cards any more
    {{"--every", "730", "--noise", "1", "--noise-gap", "5-365"}, false},
    {{"--flood", "250"}, false},  // a flood needs its period
    {{"--flood"}, false},
    {{"--every", "730", "--flood", "0"}, false},
    {{"--every", "250", "--flood", "250"}, false},  // the line would never rest
    {{"--every", "730", "--flood", "250", "--count"}, false},
    {{"--every", "730", "--flood", "250", "--random"}, false},
    {{"--every", "730", "--flood", "250", "--hold", "100"}, false},
    {{"--every", "730", "--flood", "250", "--noise", "1"}, false},
    {{"--every", "730", "--flood", "250", "--suffix", "0D"}, false},
    {{"--last", "0D"}, false},  // only made-up codes end so
    {{"--every", "100", "--last"}, false},
    {{"--every", "100", "--last", "D"}, false},
    {{"--every", "100", "--last", "0D0A"}, false},  // one byte, not a suffix
    {{"--every", "100", "--last", "0G"}, false},
    {{"--every", "100", "--last", "-1"}, false},
    {{"--every", "730", "--flood", "250", "--last", "0D"}, false},  // a flood sends no code to end
    {{"--flood-byte", "00"}, false},
    {{"--every", "730", "--count", "--flood-byte", "00"}, false},  // no flood to fill
    {{"--every", "730", "--flood", "250", "--flood-byte", "100"}, false},
    {{"--every", "730", "--flood", "250", "--flood-byte"}, false},
};

void PrintTo(const OptionsCase& c, std::ostream* out)
{
    *out << "card-reader-sim";
    for (const char* arg : c.args)
        *out << ' ' << arg;
}

class ParseOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(ParseOptionsTest, ReadsOptionsOrNamesTheMistake)
{
    const OptionsCase& c = GetParam();
    std::vector<char*> argv{const_cast<char*>("card-reader-sim")};
    for (const char* arg : c.args)
        argv.push_back(const_cast<char*>(arg));
    const Result<Options> options = ParseOptions(static_cast<int>(argv.size()), argv.data());
    if (!c.valid) {
        ASSERT_FALSE(options);
        EXPECT_FALSE(options.Error().text.empty());
        return;
    }
    ASSERT_TRUE(options) << options.Error().text;
    EXPECT_EQ(options->everyMs, c.everyMs);
    EXPECT_EQ(options->holdMs, c.holdMs);
    EXPECT_EQ(options->repeatMs, c.repeatMs);
    EXPECT_EQ(options->suffix, c.suffix);
    EXPECT_EQ(options->noiseBytes, c.noiseBytes);
    EXPECT_EQ(options->packetMs, c.packetMs);
    EXPECT_EQ(options->noiseGapMinMs, c.noiseGapMinMs);
    EXPECT_EQ(options->noiseGapMaxMs, c.noiseGapMaxMs);
    EXPECT_EQ(options->floodMs, c.floodMs);
    EXPECT_EQ(options->lastByte, c.lastByte);
    EXPECT_EQ(options->floodByte, c.floodByte);
    EXPECT_EQ(options->sharedPort, c.sharedPort);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ParseOptionsTest, testing::ValuesIn(OptionCases));

struct CountedCase {
    std::uint64_t n;
    std::optional<std::uint8_t> last;
    const char* expected;
};

const CountedCase CountedCases[] = {
    {1, std::nullopt, "00 00 00 00 01"},
    {256, std::nullopt, "00 00 00 01 00"},
    {0xFF'FFFF'FFFF, std::nullopt, "FF FF FF FF FF"},
    {1, 0x0D, "00 00 00 01 0D"},
    {256, 0x0D, "00 00 01 00 0D"},  // the count carries within the first four bytes
    {0xFFFF'FFFF, 0x0A, "FF FF FF FF 0A"},
    {2, 0x00, "00 00 00 02 00"},
};

void PrintTo(const CountedCase& c, std::ostream* out) { *out << c.expected; }

class CountedCodeTest : public testing::TestWithParam<CountedCase> {};

TEST_P(CountedCodeTest, CountsInTheBytesNotGivenOver)
{
    const CountedCase& c = GetParam();
    EXPECT_EQ(CardText(CountedCode(c.n, c.last)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Numbers, CountedCodeTest, testing::ValuesIn(CountedCases));

// The simulator, and its line as a program that opened the port sees it: the simulator throws away
// what it sends while nobody holds the port exclusively, unless told the port is shared.
class SimulatorLine {
public:
    enum class Hold { Exclusive, Shared };

    explicit SimulatorLine(const std::vector<std::string>& arguments, Hold hold = Hold::Exclusive)
        : simulator(CARD_READER_SIM, arguments)
    {
        const std::string device = simulator.ReadLine();
        port_.Reset(::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK));
        if (port_.Valid() && hold == Hold::Exclusive)
            ::ioctl(port_.Get(), TIOCEXCL);
    }

    bool Held() const { return port_.Valid(); }

    // The next `count` bytes on the line; fewer when the line stays silent for 10 s.
    std::vector<std::uint8_t> Read(std::size_t count)
    {
        std::vector<std::uint8_t> bytes;
        pollfd readable{.fd = port_.Get(), .events = POLLIN, .revents = 0};
        while (bytes.size() < count && ::poll(&readable, 1, 10'000) > 0) {
            std::uint8_t chunk[64];
            const ssize_t got = ::read(port_.Get(), chunk, std::min(sizeof chunk, count - bytes.size()));
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }

    // Whatever has arrived and is still unread.
    std::vector<std::uint8_t> ReadWaiting()
    {
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[64];
        for (ssize_t got; (got = ::read(port_.Get(), chunk, sizeof chunk)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + got);
        return bytes;
    }

    ChildProcess simulator;

private:
    UniqueFd port_;
};

TEST(SimulatorLineTest, FloodsWithoutLoggingAnyCode)
{
    // 50 ms of a 2400 bit/s line is 12 bytes: three floods' worth.
    SimulatorLine line({"--every", "200", "--flood", "50", "--log"});
    ASSERT_TRUE(line.Held());
    EXPECT_EQ(line.Read(36).size(), 36u);
    line.simulator.Send(SIGTERM);
    EXPECT_EQ(line.simulator.Rest(), "");  // no card was sent
    line.simulator.Wait();
}

TEST(SimulatorLineTest, FloodsWithOneByteValueWhenGivenOne)
{
    for (const char* value : {"00", "FF"}) {
        SimulatorLine line({"--every", "200", "--flood", "50", "--flood-byte", value});
        ASSERT_TRUE(line.Held());
        const std::vector<std::uint8_t> bytes = line.Read(36);
        ASSERT_EQ(bytes.size(), 36u);
        const std::uint8_t expected = value[0] == 'F' ? 0xFF : 0x00;
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), expected), 36) << value;
        line.simulator.Send(SIGTERM);
        line.simulator.Wait();
    }
}

// Each code ends in the byte given and is still a card of its own, on the line as in the log.
TEST(SimulatorLineTest, EndsEveryCountedCodeInTheLastByteGiven)
{
    SimulatorLine line({"--every", "100", "--count", "--last", "0D", "--log"});
    ASSERT_TRUE(line.Held());
    std::vector<std::string> logged;
    for (int i = 0; i < 3; ++i) {
        const std::string entry = line.simulator.ReadLine();
        logged.push_back(entry.substr(entry.find(' ') + 1));
    }
    EXPECT_EQ(logged, (std::vector<std::string>{"00 00 00 01 0D", "00 00 00 02 0D", "00 00 00 03 0D"}));
    const std::vector<std::uint8_t> bytes = line.ReadWaiting();
    const std::uint8_t third[] = {0x00, 0x00, 0x00, 0x03, 0x0D};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(third), std::end(third)), bytes.end());
    line.simulator.Send(SIGTERM);
    line.simulator.Wait();
}

// A program that cannot hold the port exclusively (one under Wine) gets the cards only from a
// simulator told the port is shared; the log lists the cards either way.
TEST(SimulatorLineTest, SendsToAPortHeldNonExclusivelyOnlyWhenShared)
{
    for (const bool shared : {false, true}) {
        std::vector<std::string> arguments{"--every", "50", "--count", "--log"};
        if (shared)
            arguments.push_back("--shared-port");
        SimulatorLine line(arguments, SimulatorLine::Hold::Shared);
        ASSERT_TRUE(line.Held());
        for (int i = 0; i < 3; ++i)
            line.simulator.ReadLine();
        // Three cards; otherwise what each send finds unread is dropped first, as a line drops it.
        const std::size_t waiting = line.ReadWaiting().size();
        if (shared)
            EXPECT_GE(waiting, 15u);
        else
            EXPECT_LE(waiting, 5u);
        line.simulator.Send(SIGTERM);
        line.simulator.Wait();
    }
}

TEST(SimulatorLineTest, StrayBytesWithAGapComeBetweenTheCards)
{
    SimulatorLine line({"--every", "200", "--count", "--noise", "2", "--noise-gap", "5-38", "--log"});
    ASSERT_TRUE(line.Held());
    // The first card may go out before the port is held; the third is on the line once logged.
    std::vector<std::string> logged;
    for (int i = 0; i < 3; ++i)
        logged.push_back(line.simulator.ReadLine());
    ASSERT_EQ(logged.back().substr(logged.back().find(' ') + 1), "00 00 00 00 03");
    const std::vector<std::uint8_t> bytes = line.ReadWaiting();
    const auto endOf = [&](std::uint8_t last) {
        const std::uint8_t code[] = {0, 0, 0, 0, last};
        return std::search(bytes.begin(), bytes.end(), std::begin(code), std::end(code)) - bytes.begin() + 5;
    };
    ASSERT_LE(endOf(3), static_cast<std::ptrdiff_t>(bytes.size()));
    // The third card's two stray bytes, between the second card and it.
    EXPECT_EQ(endOf(3) - endOf(2), 2 + 5);
    line.simulator.Send(SIGTERM);
    line.simulator.Wait();
}

}  // namespace
