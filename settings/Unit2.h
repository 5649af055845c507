#pragma once

#include "ui_Unit2.h"

#include <QDialog>
#include <filesystem>
#include <string>

// The "Konfiguracja" dialog: picks the serial port from those the system has registered, or takes
// a typed name, and remembers it.
class TForm2 : public QDialog, public Ui::TForm2 {
    Q_OBJECT

public:
    // `settingsFile` is where "OK" remembers the port: the path worked out at start-up.
    explicit TForm2(std::filesystem::path settingsFile, QWidget* parent = nullptr);

    // Shows the dialog in the middle of the screen, offering `portName` as the port, and returns
    // when it is closed with the port name now in use: the one "OK" took, even when it could not be
    // saved, or else `portName`.
    std::string ShowModal(std::string portName);

    // The port name in use, as ShowModal returns it.
    const std::string& PortName() const { return portName_; }

    // Where the system's serial ports and their lasting udev names are listed; tests point these at
    // a tree of their own.
    void ListPortsFrom(std::filesystem::path ttyClassFolder,
                       std::filesystem::path byIdFolder = "/dev/serial/by-id");

public slots:
    void FormShow();
    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillPortList();
    void WidenDropDownToItsEntries();

    const std::filesystem::path settingsFile_;
    std::string portName_;
    std::filesystem::path ttyClassFolder_ = "/sys/class/tty";
    std::filesystem::path byIdFolder_ = "/dev/serial/by-id";
};
