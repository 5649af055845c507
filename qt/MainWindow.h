#pragma once

#include "desk/Desk.h"

#include <QMainWindow>
#include <QPalette>
#include <filesystem>
#include <memory>

class OptionsMenu;
class PortSettingsDialog;
class QSocketNotifier;
class QTimer;

namespace Ui {
class MainWindow;
}

// The main window: draws what the desk says (the card-code field, the connect/disconnect command,
// the menu and the status bar), hands it the user's commands and the port's readability, and
// wakes it when it asks to be.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // `settingsFile` is where the port is remembered, worked out at start-up; `ports` are where the
    // reader is looked for and must outlive the window.
    explicit MainWindow(std::filesystem::path settingsFile, ReaderPorts& ports = CardReader::SystemPorts(),
                        QWidget* parent = nullptr);
    ~MainWindow() override;

    // What this window shows.
    const Desk& desk() const { return desk_; }

    // What the desk reaches of the session: the system's unless told otherwise (a test's own).
    void useSession(DeskSession session);

    // "Ustawienia": made the first time it is wanted, as most runs never open it and making it at
    // start-up would load its code for nothing; hidden until then; a child of the window.
    PortSettingsDialog& settingsDialog();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggleConnection();
    void openSettings();
    void changeOptions(const DeskOptions& options);
    void startWithSystem(bool on);
    void keepOnTop();
    void portReadable();
    void wake();
    void showDesk();
    void showCode();
    void showCodeFieldMenu(const QPoint& at);
    void watchPort();
    void armWakeTimer();

    const std::unique_ptr<Ui::MainWindow> ui;
    Desk desk_;
    // The code field's colours, and the same with the background that marks a read.
    QPalette codePalette_;
    QPalette markedCodePalette_;
    // Wakes the desk when it asks to be; idle while nothing is awaited.
    QTimer* const wakeTimer_;
    // Watches the open port for bytes; made for each connection, gone while disconnected.
    std::unique_ptr<QSocketNotifier> portWatch_;
    int watchedConnection_ = 0;
    PortSettingsDialog* settingsDialog_ = nullptr;
    OptionsMenu* optionsMenu_ = nullptr;
};
