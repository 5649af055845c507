#pragma once

#include "link/CardReader.h"
#include "platform/SerialDeviceIdentity.h"

#include <QMainWindow>
#include <filesystem>
#include <memory>
#include <optional>

class PortSettingsDialog;
class QSocketNotifier;
class QTimer;

namespace Ui {
class MainWindow;
}

// The main window: the card-code field, the connect/disconnect command, the menu and the status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The devices behind ports are looked up in ttyClassFolder, which tests replace.
    explicit MainWindow(QWidget* parent = nullptr, std::filesystem::path ttyClassFolder = "/sys/class/tty");
    ~MainWindow() override;

    // The reader this window shows; its port name is the one in the status bar.
    CardReader& reader() { return reader_; }

public slots:
    // One reception tick, every 100 ms once the first connect has started the poll timer.
    void pollReader();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadSettings();
    void toggleConnection();
    void openSettings();
    void connectReader();
    void showConnected();
    void watchArrivals();
    void lookForRest();
    void disconnectReader();
    void reconnectIfReaderIsBack();
    void setConnectCaption(const QString& caption);
    void showStatus(const QString& status, const QString& reason = {});
    QString portNameText() const;

    const std::unique_ptr<Ui::MainWindow> ui;
    QTimer* const pollTimer_;
    // A look at the port when the reader may have stopped sending, to see the line rest; runs only
    // while bytes are coming.
    QTimer* const restLook_;

    // Set when the reader vanished while connected: the ticks then watch for its name to lead to
    // the same device again, until the user takes over (Połącz/Rozłącz or Ustawienia). Only a
    // device with an identity is watched for: anything else that gets the freed name would be
    // taken for the reader.
    bool awaitingReader_ = false;
    int ticksAwaiting_ = 0;
    // The device the reader was on at the last connect; nothing when it had nothing to tell it by.
    std::optional<SerialDeviceIdentity> connectedDevice_;
    const std::filesystem::path ttyClassFolder_;

    const std::filesystem::path settingsFile_;
    CardReader reader_;
    // "Ustawienia": hidden until then; a child of the window.
    PortSettingsDialog* const settingsDialog_;

    // Watches the open port for bytes, from a connect to the next disconnect.
    std::unique_ptr<QSocketNotifier> arrivals_;
};
