// The program as main() starts it, driven through its standard input and output instead of by a
// user, so that a test can do to the running program what an upgrade does.
//
// Once the main window is up it prints "ready <port panel>" and reads a line. At the end of input
// it closes the main window. Otherwise it confirms "Konfiguracja" with that line as the port,
// prints "error <text> | <informative text>" if the error box comes up, then "port <port panel>",
// and closes the main window.

#include "qt/MainWindow.h"
#include "qt/Startup.h"
#include "qt/PortSettingsDialog.h"
#include "support/Widgets.h"
#include "qt/PanelStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QMessageBox>
#include <QTimer>
#include <iostream>
#include <string>

namespace {

void Print(const QString& line)
{
    std::cout << line.toStdString() << std::endl;
}

void DismissErrorBox(PortSettingsDialog* dialog)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr)
        return;
    Print("error " + box->text() + " | " + box->informativeText());
    box->accept();
    // The dialog stays open under a failed save; Anuluj closes it.
    QTimer::singleShot(0, Child<QPushButton>(*dialog, "cancelButton"), &QPushButton::click);
}

void Drive()
{
    MainWindow* window = TopLevel<MainWindow>();
    PortSettingsDialog* dialog = &window->settingsDialog();
    Print("ready " + Child<PanelStatusBar>(*window, "statusBar")->panelText(0));
    std::string port;
    if (std::getline(std::cin, port)) {
        // Runs inside the dialog's own event loop, once "Ustawienia" has opened it.
        QTimer::singleShot(0, [port, dialog] {
            QTimer::singleShot(0, [dialog] { DismissErrorBox(dialog); });
            Child<QComboBox>(*dialog, "portCombo")->setEditText(QString::fromStdString(port));
            Child<QPushButton>(*dialog, "okButton")->click();
        });
        Child<QAction>(*window, "settingsAction")->trigger();
        Print("port " + Child<PanelStatusBar>(*window, "statusBar")->panelText(0));
    }
    window->close();
}

// Called as the application object is made, before the windows exist.
void DriveOnceRunning()
{
    QTimer::singleShot(0, Drive);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(DriveOnceRunning)

int main(int argc, char* argv[])
{
    return RunVorlinDesktop(argc, argv);
}
