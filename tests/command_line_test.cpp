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

Outcome RunProgram(const QStringList& arguments)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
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
        {{"--help"}, "Usage:"},
        {{"-h"}, "Usage:"},
        {{"--help-all"}, "Usage:"},
        {{"--version"}, "Vorlin Desktop 1.0\n"},
        {{"-v"}, "Vorlin Desktop 1.0\n"},
        {{"-style", "fusion", "--version"}, "Vorlin Desktop 1.0\n"},  // Qt's own options pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome run = RunProgram(c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.contains(c.shown)) << run.out.toStdString();
        // Qt may warn about the environment there; the usage must not be among it.
        EXPECT_FALSE(run.err.contains("Usage:")) << run.err.toStdString();
    }
    const QString help = RunProgram({"--help"}).out;
    for (const char* option : {"--help", "--version"})
        EXPECT_TRUE(help.contains(option)) << help.toStdString();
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome run = RunProgram(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out.toStdString(), "");
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Usage:")) << run.err.toStdString();
    }
}

}  // namespace
