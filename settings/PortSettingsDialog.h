#pragma once

#include <QDialog>
#include <filesystem>
#include <memory>
#include <string>

namespace Ui {
class PortSettingsDialog;
}

// The "Konfiguracja" dialog: picks the serial port from those the system has registered, or takes
// a typed name, and remembers it.
class PortSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // `settingsFile` is where "OK" remembers the port: the path worked out at start-up.
    explicit PortSettingsDialog(std::filesystem::path settingsFile, QWidget* parent = nullptr);
    ~PortSettingsDialog() override;

    // Shows the dialog in the middle of the screen, offering `portName` as the port, and returns
    // when it is closed with the port name now in use: the one "OK" took, even when it could not be
    // saved, or else `portName`.
    std::string choosePort(std::string portName);

    // Where the system's serial ports and their lasting udev names are listed; tests point these at
    // a tree of their own.
    void listPortsFrom(std::filesystem::path ttyClassFolder,
                       std::filesystem::path byIdFolder = "/dev/serial/by-id");

protected:
    void showEvent(QShowEvent* event) override;

private:
    void offerPort();
    void refreshPortList();
    void widenDropDownToItsEntries();
    void confirm();
    void cancel();

    const std::unique_ptr<Ui::PortSettingsDialog> ui;
    const std::filesystem::path settingsFile_;
    std::string portName_;
    std::filesystem::path ttyClassFolder_ = "/sys/class/tty";
    std::filesystem::path byIdFolder_ = "/dev/serial/by-id";
};
