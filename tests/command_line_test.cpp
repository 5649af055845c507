// The program's command line, as a shell runs it: what it prints where, and its exit status.

#include "support/QtPrinting.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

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

// Runs the program; its standard output goes to `outputFile` instead when one is given.
Outcome RunProgram(const QStringList& arguments, Display display = Display::Offscreen,
                   const QString& outputFile = {})
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(variable);
    if (display == Display::Offscreen)
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    if (!outputFile.isEmpty())
        program.setStandardOutputFile(outputFile);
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
}

// An answer that could not be written is no answer: a script that saves --version or --help to a
// file on a full disk must learn that it has not got it.
TEST(CommandLine, AnAnswerThatCannotBeWrittenEndsWithStatus1)
{
    for (const Display display : Displays) {
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(option) + ", " + NameOf(display));
            const Outcome run = RunProgram({option}, display, "/dev/full");
            EXPECT_EQ(run.status, 1);
            EXPECT_TRUE(run.err.contains("No space left on device")) << run.err.toStdString();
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
