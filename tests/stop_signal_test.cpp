// Ending the program with a signal, as a logout, a shutdown, kill or Ctrl-C does, while it holds
// the port: the program itself runs in a child process, connected to a pseudo-terminal that this
// test holds, and must leave the port free when it has gone.

#include "app/MainWindow.h"
#include "app/Startup.h"
#include "sim/PseudoTerminal.h"
#include "support/ChildProcess.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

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
        MainWindow* window = nullptr;
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<MainWindow*>(shown))
                window = main;
        if (window == nullptr)
            return;
        window->reader().SetPortName(port);
        Child<QPushButton>(*window, "connectButton")->click();
        std::puts(window->reader().IsOpen() ? "connected" : "not connected");
        std::fflush(stdout);
    });
}
Q_COREAPP_STARTUP_FUNCTION(ConnectOnceRunning)

int ExclusiveFlag(const PseudoTerminal& reader)
{
    int exclusive = -1;
    EXPECT_EQ(::ioctl(reader.DeviceFd(), TIOCGEXCL, &exclusive), 0);
    return exclusive;
}

TEST(StopSignal, EndsTheProgramAsKoniecDoesAndLeavesThePortFree)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::sigabbrev_np(signal));
        PseudoTerminal reader;
        // The program itself, started from this test's own executable.
        ChildProcess program("/proc/self/exe", {std::string(RunProgram)},
                             {{PortVariable, reader.DevicePath()}, {"QT_QPA_PLATFORM", "offscreen"}});
        ASSERT_EQ(program.ReadLine(), "connected");
        ASSERT_EQ(ExclusiveFlag(reader), 1);

        program.Send(signal);
        const int status = program.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "killed by the signal" : "exit status " + std::to_string(WEXITSTATUS(status)));
        EXPECT_EQ(ExclusiveFlag(reader), 0) << "the port is still locked";
    }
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
