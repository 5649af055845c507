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

    // Where the system's serial ports are listed; tests point this at a tree of their own.
    void ListPortsFrom(std::filesystem::path ttyClassFolder);

public slots:
    void FormShow();
    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillPortList();

    const std::filesystem::path settingsFile_;
    std::filesystem::path ttyClassFolder_ = "/sys/class/tty";
};

extern TForm2* Form2;
