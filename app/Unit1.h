#pragma once

#include "ui_Unit1.h"

#include <QMainWindow>
#include <QTimer>
#include <filesystem>

// The main window: the card-code field, the connect/disconnect command, the menu and the status bar.
class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // Polls the card reader; enabled by the first successful connect.
    QTimer* const Timer1;

    // Where the port name is remembered, as worked out when the window was created.
    const std::filesystem::path& SettingsFile() const { return settingsFile_; }

public slots:
    void FormCreate();
    void SpeedButton1Click();
    void Timer1Timer();
    void Ustawienia1Click();
    void Koniec1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Connect();
    void Disconnect();
    void SetConnectCaption(const QString& caption);

    const std::filesystem::path settingsFile_;
};

extern TForm1* Form1;
