#include "app/Startup.h"

#include "app/CommandLine.h"
#include "app/DesktopLook.h"
#include "app/Unit1.h"
#include "platform/ErrorBox.h"
#include "platform/StopSignalWatcher.h"
#include "settings/Unit2.h"

#include <QApplication>
#include <memory>

int RunVorlinDesktop(int& argc, char** argv)
{
    QApplication application(argc, argv);
    try {
        // The application's name captions its message boxes. It is not set as the display name,
        // which Qt would append to every window title.
        QApplication::setApplicationName(QStringLiteral("Vorlin Desktop"));
        QApplication::setApplicationVersion(QStringLiteral(VORLIN_VERSION));
        if (const auto status = HandleCommandLine(QApplication::arguments()))
            return *status;
        FitToDesktop(application);
        // A steady cursor: the card-code field is watched all day, and a blinking cursor would
        // repaint the large field twice a second while nothing happens.
        QApplication::setCursorFlashTime(0);
        const auto mainWindow = std::make_unique<TForm1>();
        Form1 = mainWindow.get();
        // hidden until "Ustawienia"; owned by the main window
        Form2 = new TForm2(Form1->SettingsFile(), Form1);
        Form1->show();
        // A logout or a shutdown sends SIGTERM. Leaving through Koniec's path ends the program
        // normally, so the port is let go (TIOCNXCL) instead of staying locked for the next start.
        const StopSignalWatcher stopSignals(EndOnStopSignal);
        QApplication::exec();
    } catch (...) {
        ShowCurrentError();
    }
    Form2 = nullptr;
    Form1 = nullptr;
    return 0;
}

void EndOnStopSignal()
{
    if (Form1)
        Form1->Koniec1Click();
    // Closing the main window does not end a modal dialog's or message box's own loop.
    QCoreApplication::quit();
}
