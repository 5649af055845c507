// The program's command line, as a shell runs it: what it prints where, and its exit status.

#include "support/QtPrinting.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// Where the program runs: on a display (Qt's offscreen one), or where there is none at all, as
// over ssh or from a cron job.
enum class Display { Offscreen, None };
constexpr Display Displays[] = {Display::Offscreen, Display::None};

const char* NameOf(Display display) { return display == Display::Offscreen ? "offscreen" : "no display"; }

// Where the program's standard output and error go when not to this test. A stream that is unread
// goes into a pipe whose reading end is closed, as when whoever started the program has stopped
// reading it (`vorlin-desktop --help | head -0`): every write to it fails, and raises SIGPIPE.
struct Streams {
    QString outputFile = {};
    bool outputUnread = false;
    bool errorUnread = false;
};

// In the child, between fork and exec (so only async-signal-safe calls): points `fd` at a pipe that
// nobody reads.
void MakeUnread(int fd)
{
    int ends[2];
    if (::pipe(ends) != 0)
        ::_exit(127);
    ::dup2(ends[1], fd);
    ::close(ends[0]);
    ::close(ends[1]);
}

Outcome RunProgram(const QStringList& arguments, Display display = Display::Offscreen,
                   const Streams& streams = {})
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(variable);
    if (display == Display::Offscreen)
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    if (!streams.outputFile.isEmpty())
        program.setStandardOutputFile(streams.outputFile);
    program.setChildProcessModifier([outputUnread = streams.outputUnread, errorUnread = streams.errorUnread] {
        // SIGPIPE at its default, as a shell starts a program, whatever this test's process set.
        struct sigaction byDefault{};
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &byDefault, nullptr);
        sigset_t pipeSignal;
        ::sigemptyset(&pipeSignal);
        ::sigaddset(&pipeSignal, SIGPIPE);
        ::sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);
        if (outputUnread)
            MakeUnread(STDOUT_FILENO);
        if (errorUnread)
            MakeUnread(STDERR_FILENO);
    });
    program.start(QStringLiteral(VORLIN_DESKTOP_EXECUTABLE), arguments);
    // None of these opens a window, so each ends by itself; a hang is a failure, not a wait.
    if (!program.waitForFinished(30'000)) {
        program.kill();
        program.waitForFinished();
        ADD_FAILURE() << "did not end: " << arguments.join(' ').toStdString();
        return {};
    }
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput)
{
    struct Case {
        QStringList arguments;
        QString shown;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: " VORLIN_DESKTOP_EXECUTABLE " [options]\n"},
        {{"-h"}, "Usage:"},
        {{"--help-all"}, "Usage:"},
        {{"--version"}, "Vorlin Desktop 1.0\n"},
        {{"-v"}, "Vorlin Desktop 1.0\n"},
        {{"-style", "fusion", "--version"}, "Vorlin Desktop 1.0\n"},  // Qt's own options pass
        {{"-platform", "xcb", "--help"}, "Usage:"},
        {{"-reverse", "-style=fusion", "-v"}, "Vorlin Desktop 1.0\n"},
    };
    for (const Display display : Displays) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments.join(' ').toStdString() + ", " + NameOf(display));
            const Outcome run = RunProgram(c.arguments, display);
            EXPECT_EQ(run.status, 0) << run.err.toStdString();
            EXPECT_TRUE(run.out.contains(c.shown)) << run.out.toStdString();
            // Qt may warn about the environment there; the usage must not be among it.
            EXPECT_FALSE(run.err.contains("Usage:")) << run.err.toStdString();
        }
    }
    const QString help = RunProgram({"--help"}).out;
    for (const char* option : {"--help", "--version", "status 1", "status 2"})
        EXPECT_TRUE(help.contains(option)) << help.toStdString();
    // Where the settings file lies, by rule and for this copy (a build: beside itself).
    for (const char* rule : {"$XDG_CONFIG_HOME/vorlin-desktop/vorlin-desktop.ini", "a folder named bin",
                             "This copy's settings file: " VORLIN_DESKTOP_EXECUTABLE ".ini\n"})
        EXPECT_TRUE(help.contains(rule)) << help.toStdString();
}

// An answer that could not be written is no answer: a script that saves --version or --help to a
// file on a full disk must learn that it has not got it. A reader that stopped reading (`| head -0`)
// gets the same status, not a program killed by SIGPIPE.
TEST(CommandLine, AnAnswerThatCannotBeWrittenEndsWithStatus1)
{
    struct Case {
        const char* where;
        Streams streams;
        QString reason;
    };
    const Case cases[] = {
        {">/dev/full", {.outputFile = "/dev/full"}, "No space left on device"},
        {"into a pipe nobody reads", {.outputUnread = true}, "Broken pipe"},
    };
    for (const Display display : Displays) {
        for (const Case& c : cases) {
            for (const char* option : {"--help", "--version"}) {
                SCOPED_TRACE(std::string(option) + " " + c.where + ", " + NameOf(display));
                const Outcome run = RunProgram({option}, display, c.streams);
                EXPECT_EQ(run.status, 1);
                EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
            }
        }
    }
}

// With standard error unread too, what cannot be said is only lost: the status still tells a script
// what happened.
TEST(CommandLine, UnreadStandardErrorLeavesTheStatusAsItIs)
{
    struct Case {
        QStringList arguments;
        Streams streams;
        int status;
    };
    const Case cases[] = {
        {{"--help"}, {.outputUnread = true, .errorUnread = true}, 1},
        {{"--version"}, {.outputUnread = true, .errorUnread = true}, 1},
        {{"--bogus"}, {.errorUnread = true}, 2},
        {{"/dev/ttyUSB0"}, {.errorUnread = true}, 2},
    };
    for (const Display display : Displays) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments.join(' ').toStdString()
                         + (c.streams.outputUnread ? ", output unread" : "") + ", " + NameOf(display));
            EXPECT_EQ(RunProgram(c.arguments, display, c.streams).status, c.status);
        }
    }
}

TEST(CommandLine, AMistakeShowsTheUsageOnStandardErrorWithStatus2)
{
    struct Case {
        QStringList arguments;
        QString reason;
    };
    const Case cases[] = {
        {{"--bogus"}, "bogus"},
        {{"-x"}, "x"},
        {{"--help", "--bogus"}, "bogus"},
        {{"/dev/ttyUSB0"}, "/dev/ttyUSB0"},
    };
    for (const Display display : Displays) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments.join(' ').toStdString() + ", " + NameOf(display));
            const Outcome run = RunProgram(c.arguments, display);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out.toStdString(), "");
            EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains("Usage:")) << run.err.toStdString();
        }
    }
}

}  // namespace
