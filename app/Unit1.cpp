#include "app/Unit1.h"

#include "platform/EventHandler.h"
#include "platform/FormAppearance.h"
#include "settings/Settings.h"
#include "settings/Unit2.h"

#include <QShowEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <iostream>
#include <utility>

namespace {

constexpr int PortPanel = 0;
constexpr int StatusPanel = 1;

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), Timer1(new QTimer(this)), settingsFile_(SettingsFilePath())
{
    setupUi(this);

    setFont(WithFallback(font(), QFont::SansSerif));
    Edit3->setFont(WithFallback(Edit3->font(), QFont::TypeWriter));
    StatusBar1->AddPanel(50);
    StatusBar1->AddPanel(0, /*fill=*/true);
    setFixedSize(ClientArea->maximumWidth(),
                 MainMenu1->sizeHint().height() + ClientArea->maximumHeight()
                     + StatusBar1->maximumHeight());

    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    settingsDialog_ = new TForm2(settingsFile_, this);

    FormCreate();
}

void TForm1::FormCreate()
{
    LoadedSettings loaded = LoadSettings(settingsFile_, reader_.PortName());
    reader_.SetPortName(std::move(loaded.portName));
    const std::string& unreadable = loaded.unreadable;
    StatusBar1->SetPanelText(PortPanel, PortNameText());
    // The window stays as without a file; the reason is there for whoever looks for it.
    if (!unreadable.empty()) {
        std::cerr << "vorlin-desktop: " << unreadable << std::endl;
        StatusBar1->SetPanelToolTip(PortPanel,
                                    PortNameText() + u'\n' + QString::fromStdString(unreadable));
    }
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        CentreOnScreen(*this);
    QMainWindow::showEvent(event);
}

void TForm1::SpeedButton1Click()
{
    RunHandler([this] {
        awaitingReader_ = false;
        if (reader_.IsOpen())
            Disconnect();
        else
            Connect();
    });
}

void TForm1::Connect()
{
    PortOpenFailure failure;
    if (!reader_.OpenPort(&failure)) {
        // The status text stays short; the reason waits in its tooltip, and in the log of
        // whoever started the program, for someone who looks for it.
        ShowStatus(QStringLiteral("Nie można otworzyć portu !"), QString::fromStdString(failure.reason));
        std::cerr << "vorlin-desktop: " << failure.reason << '\n';
        return;
    }
    ShowConnected();
}

void TForm1::ShowConnected()
{
    SetConnectCaption(QStringLiteral("Rozłącz"));
    Ustawienia1->setEnabled(false);
    Timer1->start();
    WatchArrivals();
    ShowStatus(QStringLiteral("Połączono"));
}

void TForm1::WatchArrivals()
{
    // Bytes are taken in as they reach the port, so that a tick knows whether the reader is still
    // sending; an idle line wakes nothing.
    arrivals_ = std::make_unique<QSocketNotifier>(reader_.NativeHandle(), QSocketNotifier::Read);
    connect(arrivals_.get(), &QSocketNotifier::activated, this, [this] {
        RunHandler([this] {
            // A device that has gone stays readable for ever: the next tick lets it go, and
            // until then it must not wake us again and again.
            if (reader_.ReceiveArrivedBytes() != Arrival::Bytes)
                arrivals_->setEnabled(false);
        });
    });
}

void TForm1::Disconnect()
{
    SetConnectCaption(QStringLiteral("Połącz"));
    Ustawienia1->setEnabled(true);
    arrivals_.reset();  // before the descriptor it watches is closed
    reader_.ClosePort();
    ShowStatus(QStringLiteral("Rozłączono"));
}

void TForm1::ShowStatus(const QString& status, const QString& reason)
{
    StatusBar1->SetPanelText(StatusPanel, status);
    StatusBar1->SetPanelToolTip(StatusPanel, reason);
}

QString TForm1::PortNameText() const { return QString::fromStdString(reader_.PortName()); }

void TForm1::SetConnectCaption(const QString& caption)
{
    SpeedButton1->setText(caption);
    Pocz1->setText(caption);
}

void TForm1::Timer1Timer()
{
    RunHandler([this] {
        if (awaitingReader_) {
            ReconnectIfReaderIsBack();
            return;
        }
        const PollResult poll = reader_.PollReceiver();
        if (poll.cardCode)
            Edit3->setText(QString::fromStdString(*poll.cardCode));
        if (arrivals_)
            arrivals_->setEnabled(true);
        // A vanished device is let go at once, so that its name is free when it comes back.
        if (poll.deviceGone) {
            Disconnect();
            awaitingReader_ = true;
            ticksAwaiting_ = 0;
        }
    });
}

void TForm1::ReconnectIfReaderIsBack()
{
    // Once a second is soon enough for a reader being plugged back in, and a name that is not
    // there yet costs one stat(). An open that still fails (udev not done with the device's
    // permissions yet) is tried again quietly: the user did not ask for it.
    if (++ticksAwaiting_ % 10 != 0 || !reader_.PortPresent())
        return;
    if (reader_.OpenPort()) {
        awaitingReader_ = false;
        ShowConnected();
    }
}

void TForm1::Ustawienia1Click()
{
    RunHandler([this] {
        awaitingReader_ = false;
        reader_.SetPortName(settingsDialog_->ShowModal(reader_.PortName()));
        StatusBar1->SetPanelText(PortPanel, PortNameText());
    });
}

void TForm1::Koniec1Click()
{
    RunHandler([this] { close(); });
}
