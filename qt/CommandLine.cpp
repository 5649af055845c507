#include "qt/CommandLine.h"

#include "desk/Settings.h"
#include "platform/DetailedError.h"
#include "platform/PathText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A failed write of an answer, as coreutils report it.
constexpr int WriteError = 1;
// The status of a command-line mistake, as getopt-based tools use it.
constexpr int UsageError = 2;

// Writes `text` out in full; false, with errno set, when it could not be.
bool Print(std::FILE* stream, const QString& text)
{
    const bool written = std::fputs(text.toLocal8Bit().constData(), stream) >= 0;
    return std::fflush(stream) == 0 && written && !std::ferror(stream);
}

// The answer to --help or --version, or what stands in for it when it could not be written.
int Answer(const QString& text, const QString& program)
{
    if (Print(stdout, text))
        return 0;
    const int error = errno;
    std::fprintf(stderr, "%s: unable to write the answer: %s\n", program.toLocal8Bit().constData(),
                 std::strerror(error));
    return WriteError;
}

// The options QGuiApplication and QApplication take for themselves (their documentation lists
// them), known here so that the command line can be read before either exists. They are taken out
// of the command line by QApplication later; here they are only let through.
void LetQtOptionsThrough(QCommandLineParser& parser)
{
    const char* const withValue[] = {
        "platform",        "platformpluginpath",
        "platformtheme",   "plugin",
        "qmljsdebugger",   "session",
        "qwindowgeometry", "qwindowicon",
        "qwindowtitle",    "display",
        "geometry",        "icon",
        "title",           "name",
        "visual",          "style",
        "stylesheet",
    };
    const char* const flags[] = {"reverse", "widgetcount", "testability", "nograb", "dograb", "sync"};
    const auto addHidden = [&parser](const char* name, const QString& valueName) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), valueName);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    };
    for (const char* name : withValue)
        addHidden(name, QStringLiteral("value"));
    for (const char* name : flags)
        addHidden(name, QString());
}

// Which settings file this copy uses, for --help: the rule that the description states depends on
// where the copy lies.
QString SettingsFileLine()
{
    try {
        return QStringLiteral("This copy's settings file: ")
            + QString::fromLocal8Bit(PathText(SettingsFilePath()));
    } catch (const DetailedError& error) {
        return QString::fromLocal8Bit(error.what()) + QStringLiteral(": ")
            + QString::fromLocal8Bit(error.Detail());
    }
}

// Without a QCoreApplication the parser names the program by a placeholder in its usage line.
QString HelpText(const QCommandLineParser& parser, const QString& program)
{
    QString text = parser.helpText();
    if (QCoreApplication::instance() == nullptr)
        text.replace(QStringLiteral("<executable_name>"), program);
    return text;
}

}  // namespace

std::optional<int> HandleCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words (-style); read that way, -h and -v still mean --help
    // and --version.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Shows the code of each card that a card reader sends over a serial port.\n"
        "The port is chosen in Plik > Ustawienia and kept in a settings file. A copy that lies in\n"
        "a folder named bin (/usr/bin, where the package installs it) keeps each user's own, in\n"
        "$XDG_CONFIG_HOME/vorlin-desktop/vorlin-desktop.ini (~/.config/vorlin-desktop/... when\n"
        "XDG_CONFIG_HOME is unset), unless a vorlin-desktop.ini lies beside it; any other copy\n"
        "keeps vorlin-desktop.ini beside itself, in its own folder.\n"
        "It ends with status 0; status 1 when the answer to --help or --version could not be\n"
        "written; status 2 for a command line it does not understand."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    LetQtOptionsThrough(parser);
    const QString program = arguments.isEmpty() ? QString() : arguments.first();

    // parse() rather than process(): process() ends the program itself, always with status 1 on a
    // mistake and without the usage.
    if (!parser.parse(arguments)) {
        Print(stderr, parser.errorText() + QLatin1Char('\n') + HelpText(parser, program));
        return UsageError;
    }
    if (!parser.positionalArguments().isEmpty()) {
        Print(stderr,
              QStringLiteral("Unexpected argument '%1'.\n").arg(parser.positionalArguments().first())
                  + HelpText(parser, program));
        return UsageError;
    }
    // Qt adds --help-all beside --help; it must not start the program either.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // After the usage rather than in the description: the path is worked out only when asked.
        return Answer(HelpText(parser, program) + QLatin1Char('\n') + SettingsFileLine() + QLatin1Char('\n'),
                      program);
    }
    if (parser.isSet(version))
        return Answer(QCoreApplication::applicationName() + QLatin1Char(' ')
                          + QCoreApplication::applicationVersion() + QLatin1Char('\n'),
                      program);
    return std::nullopt;
}

QStringList ArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}
