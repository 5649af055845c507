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
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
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
// from beginning the stop: each signal refills the pipe the watcher reads.
TEST_F(WatcherInThisProcess, AStreamOfSignalsDoesNotHoldUpTheStop)
{
    using namespace std::chrono_literals;
    int stops = 0;
    StopSignalWatcher watcher([&stops] { ++stops; });
    std::atomic<bool> done = false;
    // The sender keeps the signal out of its own thread, so that each one lands in this one, and
    // gives up by itself, so that a watcher that never returns is reported, not waited on.
    std::thread sender([&done] {
        sigset_t stop;
        ::sigemptyset(&stop);
        ::sigaddset(&stop, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (!done && std::chrono::steady_clock::now() < giveUp)
            ::kill(::getpid(), SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    while (stops == 0 && std::chrono::steady_clock::now() - start < 12s)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    sender.join();
    EXPECT_EQ(stops, 1);
    EXPECT_LT(took, 5s) << "the stop waited for the signals to end";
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
