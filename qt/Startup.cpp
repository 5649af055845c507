#include "qt/Startup.h"

#include "qt/CommandLine.h"
#include "qt/DesktopLook.h"
#include "qt/MainWindow.h"
#include "desk/Settings.h"
#include "desk/WindowTexts.h"
#include "qt/ErrorBox.h"
#include "qt/StopSignalWatcher.h"

#include <QApplication>
#include <csignal>
#include <memory>

int RunVorlinDesktop(int& argc, char** argv)
{
    // Whoever started the program may have stopped reading what it writes (`--help | head -0`, a
    // log reader that ended). A write there then fails with EPIPE and is handled where it is made:
    // --help and --version end with status 1, a report on standard error is lost. Left at its
    // default, SIGPIPE would kill the program instead, at a click, while it holds the port.
    std::signal(SIGPIPE, SIG_IGN);
    // The application's name, which --version gives. It is not set as the display name, which Qt
    // would append to every window title.
    QCoreApplication::setApplicationName(QString::fromUtf8(window_text::ProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORLIN_VERSION));
    // Before QApplication, which needs a display: --help and --version answer without one.
    if (const auto status = HandleCommandLine(ArgumentsOf(argc, argv)))
        return *status;
    QApplication application(argc, argv);
    try {
        FitToDesktop(application);
        // A steady cursor: the card-code field is watched all day, and a blinking cursor would
        // repaint the large field twice a second while nothing happens.
        QApplication::setCursorFlashTime(0);
        // The window lets go of the port (TIOCNXCL) as it goes, at the end of this block, rather
        // than leaving it locked for the next start.
        // The settings file's path is settled now, once: see SettingsFilePath().
        const auto mainWindow = std::make_unique<MainWindow>(SettingsFilePath());
        mainWindow->show();
        // A logout or a shutdown sends SIGTERM. Leaving through Koniec's path ends the program
        // normally. The watcher goes before the window does and leaves the signals ignored, so a
        // second signal cannot kill the program before the window has let go of the port.
        const StopSignalWatcher stopSignals([&window = *mainWindow] { EndOnStopSignal(window); });
        QApplication::exec();
    } catch (...) {
        ShowCurrentError();
    }
    return 0;
}

void EndOnStopSignal(MainWindow& mainWindow)
{
    mainWindow.close();
    // Closing the main window does not end a modal dialog's or message box's own loop.
    QCoreApplication::quit();
}
