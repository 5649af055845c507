// Ending the program with a signal, as a logout, a shutdown, kill or Ctrl-C does, while it holds
// the port: the program itself runs in a child process, connected to a pseudo-terminal that this
// test holds, and must leave the port free when it has gone.

#include "app/Startup.h"
#include "app/MainWindow.h"
#include "support/Widgets.h"
#include "support/PseudoTerminal.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

class Program {
public:
    explicit Program(const std::string& port)
    {
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        output_.Reset(out[0]);
        const UniqueFd writeEnd(out[1]);

        posix_spawn_file_actions_t files;
        ::posix_spawn_file_actions_init(&files);
        ::posix_spawn_file_actions_adddup2(&files, writeEnd.Get(), STDOUT_FILENO);
        ::posix_spawn_file_actions_addclose(&files, output_.Get());
        // Whatever ctest or a shell ignored or blocked, the program starts as a desktop starts it.
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        sigset_t none;
        ::sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t stops = none;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaddset(&stops, signal);
        ::posix_spawnattr_setsigdefault(&attributes, &stops);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        ::setenv(PortVariable, port.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        std::string self = "/proc/self/exe";
        std::string argument(RunProgram);
        char* argv[] = {self.data(), argument.data(), nullptr};
        const int spawned = ::posix_spawn(&pid_, self.c_str(), &files, &attributes, argv, environ);
        ::unsetenv(PortVariable);
        ::posix_spawn_file_actions_destroy(&files);
        ::posix_spawnattr_destroy(&attributes);
        if (spawned != 0)
            throw std::runtime_error("posix_spawn failed");
    }

    ~Program()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The first line the program's test hook printed; bounded, so that a program that never gets
    // that far fails the test instead of hanging it.
    std::string FirstLine()
    {
        std::string line;
        pollfd readable{.fd = output_.Get(), .events = POLLIN, .revents = 0};
        char c = 0;
        while (::poll(&readable, 1, 10000) > 0 && ::read(output_.Get(), &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    void Send(int signal) const { ::kill(pid_, signal); }

    int Wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    UniqueFd output_;
};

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
        Program program(reader.DevicePath());
        ASSERT_EQ(program.FirstLine(), "connected");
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
