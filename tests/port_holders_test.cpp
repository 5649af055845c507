// A port that another program already has open is not taken, and whoever has it open is named.
// The exclusive flag keeps out only those who open after us: a program that had the port open
// before would go on reading it, and the bytes of each card would be split between the two. The
// simulator, holding both sides of its pseudo-terminal, is the reader's end of the line, not a
// program that has the port open.

#include "desk/PortFailureText.h"
#include "link/CardReader.h"
#include "platform/UniqueFd.h"
#include "sim/PseudoTerminal.h"
#include "support/ChildProcess.h"
#include "support/HoldingProgram.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

std::string OwnCommandName()
{
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    return name;
}

std::pair<UniqueFd, UniqueFd> Pipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Another copy of this program, connected to `port` for as long as the object lives. It is a
// forked child of this process, so it goes by this process's command name.
class CopyHoldingThePort {
public:
    explicit CopyHoldingThePort(const std::string& port)
    {
        auto [openedRead, openedWrite] = Pipe();
        auto [releaseRead, releaseWrite] = Pipe();
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // Our copy of the release pipe's writing end would keep the read below waiting forever.
            releaseWrite.Reset();
            {
                const auto held = SerialPort::Open(port);
                const char opened = held ? 'y' : 'n';
                (void)::write(openedWrite.Get(), &opened, 1);
                char ignored;
                (void)::read(releaseRead.Get(), &ignored, 1);  // until the test lets go
            }
            ::_exit(0);
        }
        release_ = std::move(releaseWrite);
        openedWrite.Reset();
        char opened = 'n';
        holds_ = ::read(openedRead.Get(), &opened, 1) == 1 && opened == 'y';
    }
    ~CopyHoldingThePort()
    {
        release_.Reset();
        ::waitpid(pid_, nullptr, 0);
    }
    CopyHoldingThePort(const CopyHoldingThePort&) = delete;
    CopyHoldingThePort& operator=(const CopyHoldingThePort&) = delete;

    pid_t Pid() const { return pid_; }
    bool Holds() const { return holds_; }

private:
    pid_t pid_ = -1;
    bool holds_ = false;
    UniqueFd release_;
};

class PortHolders : public ::testing::Test {
protected:
    PortOpenFailure RefusedOpen(const std::string& port)
    {
        cardReader.SetPortName(port);
        const auto opened = cardReader.OpenPort();
        EXPECT_FALSE(opened) << port;
        const PortOpenFailure failure = opened ? PortOpenFailure{} : opened.Error();
        EXPECT_FALSE(cardReader.IsOpen()) << port;
        return failure;
    }

    PseudoTerminal reader;
    CardReader cardReader;
};

TEST_F(PortHolders, RefusesAPortThatAnotherProgramAlreadyHasOpenAndLeavesTheLineAlone)
{
    termios before{};
    ASSERT_EQ(::tcgetattr(reader.DeviceFd(), &before), 0);
    // Opened before us and not exclusively, as a serial terminal left running has a port open.
    auto holder = std::make_unique<HoldingProgram>(reader.DeviceFd());

    const PortOpenFailure failure = RefusedOpen(reader.DevicePath());
    EXPECT_EQ(failure.problem, PortOpenProblem::Busy);
    EXPECT_EQ(DescribePortFailure(failure),
              "Port " + reader.DevicePath() + " jest zajęty przez program sleep (PID "
                  + std::to_string(holder->Pid()) + ")");
    int exclusive = -1;
    ASSERT_EQ(::ioctl(reader.DeviceFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the refused port is not taken";
    termios after{};
    ASSERT_EQ(::tcgetattr(reader.DeviceFd(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "the refused line is not set up";

    holder.reset();
    EXPECT_TRUE(cardReader.OpenPort()) << "once the other program has gone";
}

TEST_F(PortHolders, NamesEveryProgramThatHasThePortOpen)
{
    using Names = std::function<std::string(const std::vector<pid_t>&)>;
    const auto sleep = [](pid_t pid) { return "sleep (PID " + std::to_string(pid) + ")"; };
    const struct {
        std::size_t holders;
        Names names;
    } cases[] = {
        {1, [&](const auto& p) { return "program " + sleep(p[0]); }},
        {2, [&](const auto& p) { return "programy " + sleep(p[0]) + " i " + sleep(p[1]); }},
        {3,
         [&](const auto& p) { return "programy " + sleep(p[0]) + ", " + sleep(p[1]) + " i " + sleep(p[2]); }},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<HoldingProgram>> holders;
        std::vector<pid_t> pids;
        for (std::size_t i = 0; i < c.holders; ++i) {
            holders.push_back(std::make_unique<HoldingProgram>(reader.DeviceFd()));
            pids.push_back(holders.back()->Pid());
        }
        std::ranges::sort(pids);

        const PortOpenFailure failure = RefusedOpen(reader.DevicePath());
        EXPECT_EQ(failure.problem, PortOpenProblem::Busy) << c.holders;
        EXPECT_EQ(DescribePortFailure(failure), "Port " + reader.DevicePath() + " jest zajęty przez " + c.names(pids))
            << c.holders;
    }
}

TEST(PortHoldersOfTheSimulatorsLine, TheSimulatorIsTheReadersEndNotAHolder)
{
    ChildProcess simulator(CARD_READER_SIM, {});
    const std::string port = simulator.ReadLine();
    ASSERT_FALSE(port.empty());

    CardReader cardReader;
    cardReader.SetPortName(port);
    EXPECT_TRUE(cardReader.OpenPort());
}

TEST(PortHoldersOfTheSimulatorsLine, ASecondCopyNamesTheFirstNotTheSimulator)
{
    ChildProcess simulator(CARD_READER_SIM, {});
    const std::string port = simulator.ReadLine();
    ASSERT_FALSE(port.empty());
    const CopyHoldingThePort first(port);
    ASSERT_TRUE(first.Holds());

    CardReader second;
    second.SetPortName(port);
    const auto opened = second.OpenPort();
    EXPECT_FALSE(opened);
    const PortOpenFailure failure = opened ? PortOpenFailure{} : opened.Error();
    EXPECT_EQ(failure.problem, PortOpenProblem::Busy);
    EXPECT_EQ(DescribePortFailure(failure),
              "Port " + port + " jest zajęty przez program " + OwnCommandName() + " (PID "
                  + std::to_string(first.Pid()) + ")");
}

}  // namespace
