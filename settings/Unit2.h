#pragma once

#include "ui_Unit2.h"

#include <QDialog>
#include <filesystem>

// The "Konfiguracja" dialog: picks the serial port from those the system has registered, or takes
// a typed name, and remembers it.
class TForm2 : public QDialog, public Ui::TForm2 {
    Q_OBJECT

public:
    // `settingsFile` is where "OK" remembers the port: the path worked out at start-up.
    explicit TForm2(std::filesystem::path settingsFile, QWidget* parent = nullptr);

    // Shows the dialog in the middle of the screen and returns when it is closed.
    void ShowModal();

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
    std::filesystem::path ttyClassFolder_ = "/sys/class/tty";
    std::filesystem::path byIdFolder_ = "/dev/serial/by-id";
};

extern TForm2* Form2;
