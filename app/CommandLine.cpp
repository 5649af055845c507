#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

// The status of a command-line mistake, as getopt-based tools use it.
constexpr int UsageError = 2;

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

std::optional<int> HandleCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Shows the code of each card that a card reader sends over a serial port.\n"
        "The port is chosen in Plik > Ustawienia and kept in vorlin-desktop.ini beside the program."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();

    // parse() rather than process(): process() ends the program itself, always with status 1 on a
    // mistake and without the usage.
    if (!parser.parse(arguments)) {
        Print(stderr, parser.errorText() + QLatin1Char('\n') + parser.helpText());
        return UsageError;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Print(stderr, QStringLiteral("Unexpected argument '%1'.\n").arg(parser.positionalArguments().first())
                          + parser.helpText());
        return UsageError;
    }
    // Qt adds --help-all beside --help; it must not start the program either.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        Print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ')
                          + QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return 0;
    }
    return std::nullopt;
}
