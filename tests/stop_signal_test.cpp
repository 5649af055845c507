// Ending the program with a signal, as a logout, a shutdown, kill, Ctrl-C or Ctrl-\ does, while it
// holds the port: the program itself runs in a child process, connected to a pseudo-terminal that
// this test holds, and must leave the port free when it has gone. And a signal that must not end it:
// SIGPIPE, when what it reports goes to a pipe that nobody reads.

#include "qt/MainWindow.h"
#include "qt/PortSettingsDialog.h"
#include "qt/Startup.h"
#include "sim/PseudoTerminal.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/Widgets.h"
#include "qt/StopSignalWatcher.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view RunProgram = "--run-program";
constexpr const char* PortVariable = "VORLIN_TEST_PORT";

// In the child: once the program's window is up, press Połącz on the test's port and say so.
void ConnectOnceRunning()
{
    const char* port = std::getenv(PortVariable);
    if (port == nullptr)
        return;
    QTimer::singleShot(0, [port = std::string(port)] {
        auto* window = TopLevel<MainWindow>();
        if (window == nullptr)
            return;
        // As the user picks it: in Ustawienia, then OK.
        PortSettingsDialog* dialog = &window->settingsDialog();
        QTimer::singleShot(0, dialog, [dialog, port] {
            Child<QComboBox>(*dialog, "portCombo")->setEditText(QString::fromStdString(port));
            Child<QPushButton>(*dialog, "okButton")->click();
        });
        Child<QAction>(*window, "settingsAction")->trigger();
        Child<QPushButton>(*window, "connectButton")->click();
        std::puts(window->desk().Connected() ? "connected" : "not connected");
        std::fflush(stdout);
    });
}
Q_COREAPP_STARTUP_FUNCTION(ConnectOnceRunning)

// In the child: the program's last moments, after its window and its hold on the signals have
// gone, drawn out, so that a signal sent while it ends certainly lands in them. A loaded machine
// can make them as long.
constexpr const char* LingerVariable = "VORLIN_TEST_LINGER_AT_END";

void LingerAtTheEnd()
{
    if (std::getenv(LingerVariable) != nullptr)
        qAddPostRoutine([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); });
}
Q_COREAPP_STARTUP_FUNCTION(LingerAtTheEnd)

int ExclusiveFlag(const PseudoTerminal& reader)
{
    int exclusive = -1;
    EXPECT_EQ(::ioctl(reader.DeviceFd(), TIOCGEXCL, &exclusive), 0);
    return exclusive;
}

// Whether the program has ended, leaving it to Wait() to collect.
bool HasEnded(const ChildProcess& program)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(program.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0
        && info.si_pid != 0;
}

// A wait status as a failure message says it.
std::string HowItEnded(int status)
{
    if (WIFSIGNALED(status))
        return std::string("killed by SIG") + ::sigabbrev_np(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

TEST(StopSignal, EndsTheProgramAsKoniecDoesAndLeavesThePortFree)
{
    // SIGUSR1 and SIGALRM mean nothing to the program; they end it, as they end any program that
    // gives them no meaning, but through the same path.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(::sigabbrev_np(signal));
        PseudoTerminal reader;
        // The program itself, started from this test's own executable.
        ChildProcess program("/proc/self/exe", {std::string(RunProgram)},
                             {{PortVariable, reader.DevicePath()}, {"QT_QPA_PLATFORM", "offscreen"}});
        ASSERT_EQ(program.ReadLine(), "connected");
        ASSERT_EQ(ExclusiveFlag(reader), 1);

        program.Send(signal);
        const int status = program.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << HowItEnded(status);
        EXPECT_EQ(ExclusiveFlag(reader), 0) << "the port is still locked";
    }
}

// A stop signal that arrives while the program is already stopping, as when a session manager sends
// SIGTERM and then SIGHUP at logout, or kill is run in a loop, must not kill it before it has let go
// of the port. Each case sends its signals in turn, `spacing` apart; a stream keeps sending them,
// round and round, until the program has ended, so that no moment of its ending goes untried.
TEST(StopSignal, FurtherStopSignalsWhileStoppingAreOnlyNoted)
{
    using namespace std::chrono_literals;
    struct Case {
        std::vector<int> sequence;
        std::chrono::microseconds spacing;
        bool stream;
    };
    const Case cases[] = {
        {{SIGTERM, SIGTERM}, 0ms, false},
        {{SIGTERM, SIGTERM}, 5ms, false},
        {{SIGTERM, SIGTERM}, 50ms, false},
        {{SIGTERM, SIGHUP}, 0ms, false},
        {{SIGTERM, SIGHUP}, 5ms, false},
        {{SIGTERM, SIGHUP}, 50ms, false},
        {{SIGINT, SIGINT}, 5ms, false},
        {{SIGTERM}, 0ms, true},
        {{SIGTERM}, 1ms, true},
        {{SIGHUP}, 0ms, true},
        {{SIGTERM, SIGINT, SIGHUP}, 0ms, true},
        {{SIGTERM, SIGHUP}, 5ms, true},
        {{SIGQUIT, SIGQUIT}, 5ms, false},
        {{SIGTERM, SIGQUIT, SIGUSR1, SIGALRM}, 0ms, true},
    };
    for (const Case& c : cases) {
        std::string names;
        for (const int signal : c.sequence)
            names += std::string(::sigabbrev_np(signal)) + ' ';
        SCOPED_TRACE(names + std::to_string(c.spacing.count()) + " us apart"
                     + (c.stream ? ", a stream" : ""));
        PseudoTerminal reader;
        ChildProcess program(
            "/proc/self/exe", {std::string(RunProgram)},
            {{PortVariable, reader.DevicePath()}, {"QT_QPA_PLATFORM", "offscreen"}, {LingerVariable, "1"}});
        ASSERT_EQ(program.ReadLine(), "connected");

        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        for (std::size_t sent = 0; !HasEnded(program) && (c.stream || sent < c.sequence.size()); ++sent) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp)
                << "still running after " << sent << " signals";
            program.Send(c.sequence[sent % c.sequence.size()]);
            std::this_thread::sleep_for(c.spacing);
        }
        const int status = program.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << HowItEnded(status);
        EXPECT_EQ(ExclusiveFlag(reader), 0) << "the port is still locked";
    }
}

// Whoever started the program may have stopped reading its standard error (a log reader that has
// ended, a terminal's pipe that was closed). A port that will not open is reported there as well as
// in the status panel's tooltip; that report is lost, but a click on Połącz must not end the program.
TEST(UnreadStandardError, AReportThatCannotBeWrittenDoesNotEndTheProgram)
{
    const TempFolder folder("stop_signal_test");
    // A runtime folder of its own, so that Qt has nothing to warn about as it starts: the report is
    // then the first thing written.
    ChildProcess program("/proc/self/exe", {std::string(RunProgram)},
                         {{PortVariable, (folder.Path() / "ttyUSB0").string()},
                          {"QT_QPA_PLATFORM", "offscreen"},
                          {"XDG_RUNTIME_DIR", folder.Path().string()}},
                         ChildProcess::ErrorOutput::Unread);
    EXPECT_EQ(program.ReadLine(), "not connected");

    program.Send(SIGTERM);
    const int status = program.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << HowItEnded(status);
}

}  // namespace

// This executable is linked with -Wl,--wrap=read: each read() of the program's own code passes
// here (Qt's own reads do not). While a RefillOnEachRead is in force, each is counted, and followed
// by the signal it names, as a stream of signals refills a pipe the moment it has been read. The
// refills stop after a thousand, so that a reader that reads until the pipe is empty ends and is
// reported rather than hanging.
namespace {
struct ReadWatch {
    bool on = false;
    int signal = 0;
    int refillsLeft = 0;
    int reads = 0;
    int fd = -1;  // what the last read was of
};
ReadWatch readWatch;
}  // namespace

extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size)
{
    const ssize_t got = __real_read(fd, buffer, size);
    if (readWatch.on) {
        const int savedErrno = errno;
        ++readWatch.reads;
        readWatch.fd = fd;
        if (readWatch.signal != 0 && readWatch.refillsLeft > 0) {
            --readWatch.refillsLeft;
            ::raise(readWatch.signal);
        }
        errno = savedErrno;
    }
    return got;
}

namespace {

// Counts reads for as long as it lives, raising `signal` after each (none for 0).
class RefillOnEachRead {
public:
    explicit RefillOnEachRead(int signal) { readWatch = {.on = true, .signal = signal, .refillsLeft = 1000}; }
    ~RefillOnEachRead() { readWatch.on = false; }
    RefillOnEachRead(const RefillOnEachRead&) = delete;
    RefillOnEachRead& operator=(const RefillOnEachRead&) = delete;
};

int PipeReads()
{
    return readWatch.reads;
}

// Runs the event loop until `done` says so, or 10 s have passed.
template <typename Done>
void WaitUntil(Done done)
{
    using namespace std::chrono_literals;
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
}

// The watcher in this process, with the stop signals at their defaults, as a desktop starts the
// program, whatever ctest set; they are put back afterwards.
class WatcherInThisProcess : public ::testing::Test {
protected:
    static constexpr int StopSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM};
    static constexpr int StopSignalCount = std::size(StopSignals);

    WatcherInThisProcess()
    {
        for (int i = 0; i < StopSignalCount; ++i) {
            ::sigaction(StopSignals[i], nullptr, &before_[i]);
            ::signal(StopSignals[i], SIG_DFL);
        }
    }

    ~WatcherInThisProcess() override
    {
        for (int i = 0; i < StopSignalCount; ++i)
            ::sigaction(StopSignals[i], &before_[i], nullptr);
    }

private:
    struct sigaction before_[StopSignalCount]{};
    int argc_ = 1;
    char name_[17] = "stop_signal_test";
    char* argv_[2] = {name_, nullptr};

protected:
    QCoreApplication application{argc_, argv_};
};

// However many stop signals follow the first, the stop the watcher begins is begun once, even when
// they come after the event loop has handled the first one.
TEST_F(WatcherInThisProcess, BeginsTheStopOnce)
{
    using namespace std::chrono_literals;
    int stops = 0;
    StopSignalWatcher watcher([&stops] { ++stops; });
    for (int round = 0; round < 2 * StopSignalCount; ++round) {
        ::raise(StopSignals[round % StopSignalCount]);
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(stops, 1);
}

// A stream of stop signals, as fast as another process can send them, must not keep the watcher
// from beginning the stop: each signal refills the pipe the watcher reads. Here a signal is raised
// as each read of the pipe returns, so that the pipe is never empty when the watcher looks again,
// however fast or slow the machine.
TEST_F(WatcherInThisProcess, AStreamOfSignalsDoesNotHoldUpTheStop)
{
    int readsBeforeTheStop = -1;
    StopSignalWatcher watcher([&readsBeforeTheStop] { readsBeforeTheStop = PipeReads(); });
    const RefillOnEachRead stream(SIGTERM);
    ::raise(SIGTERM);
    WaitUntil([&readsBeforeTheStop] { return readsBeforeTheStop >= 0; });
    EXPECT_EQ(readsBeforeTheStop, 1) << "the stop waited for the pipe to be empty";
}

// Once the stop has begun the system drops the stop signals: they could only interrupt the
// program's last steps. A second signal raised inside the stop is one of them.
TEST_F(WatcherInThisProcess, FromTheStopOnTheStopSignalsAreIgnored)
{
    int stops = 0;
    int readsAtTheStop = 0;
    std::vector<std::string> notIgnored;
    StopSignalWatcher watcher([&] {
        ++stops;
        for (const int signal : StopSignals) {
            struct sigaction now {};
            ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
            if (now.sa_handler != SIG_IGN)
                notIgnored.emplace_back(::sigabbrev_np(signal));
        }
        ::raise(SIGHUP);
        readsAtTheStop = PipeReads();
    });
    const RefillOnEachRead counting(0);
    ::raise(SIGTERM);
    WaitUntil([&stops] { return stops > 0; });
    EXPECT_EQ(notIgnored, std::vector<std::string>{});
    // The SIGHUP was dropped, not noted: the pipe holds nothing, whether or not the watcher has
    // had its turn to read it since.
    QCoreApplication::processEvents();
    ASSERT_GE(readWatch.fd, 0) << "the watcher never read its pipe";
    char left = 0;
    EXPECT_EQ(__real_read(readWatch.fd, &left, 1), -1) << "the second signal is in the pipe";
    EXPECT_EQ(PipeReads(), readsAtTheStop) << "the second signal was read from the pipe";
    EXPECT_EQ(stops, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && argv[1] == RunProgram) {
        // The program is started as a desktop starts it: without arguments.
        int programArgc = 1;
        return RunVorlinDesktop(programArgc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
