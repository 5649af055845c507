#pragma once

#include "link/CardReader.h"
#include "ui_Unit1.h"

#include <QMainWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <filesystem>
#include <memory>

class TForm2;

// The main window: the card-code field, the connect/disconnect command, the menu and the status bar.
class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // Polls the card reader; enabled by the first successful connect.
    QTimer* const Timer1;

    // Where the port name is remembered, as worked out when the window was created.
    const std::filesystem::path& SettingsFile() const { return settingsFile_; }

    // The reader this window shows; its port name is the one in the status bar.
    CardReader& Reader() { return reader_; }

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
    void ShowConnected();
    void WatchArrivals();
    void Disconnect();
    void ReconnectIfReaderIsBack();
    void SetConnectCaption(const QString& caption);
    void ShowStatus(const QString& status, const QString& reason = {});
    QString PortNameText() const;

    // Set when the reader vanished while connected: the ticks then watch for its name to come
    // back, until the user takes over (Połącz/Rozłącz or Ustawienia).
    bool awaitingReader_ = false;
    int ticksAwaiting_ = 0;

    const std::filesystem::path settingsFile_;
    CardReader reader_;
    // "Ustawienia": hidden until then; a child of the window.
    TForm2* settingsDialog_ = nullptr;

    // Watches the open port for bytes, from a connect to the next disconnect.
    std::unique_ptr<QSocketNotifier> arrivals_;
};
