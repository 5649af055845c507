#include "app/Unit1.h"

#include "link/PortState.h"
#include "link/Receiver.h"
#include "link/SerialConnection.h"
#include "platform/EventHandler.h"
#include "platform/FormAppearance.h"
#include "settings/Settings.h"
#include "settings/Unit2.h"

#include <QShowEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <iostream>

TForm1* Form1 = nullptr;

namespace {

constexpr int PortPanel = 0;
constexpr int StatusPanel = 1;

QString PortNameText() { return QString::fromStdString(PortName); }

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

    FormCreate();
}

void TForm1::FormCreate()
{
    const std::string unreadable = LoadSettings(settingsFile_);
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
        if (PortOpen)
            Disconnect();
        else
            Connect();
    });
}

void TForm1::Connect()
{
    PortOpenFailure failure;
    if (!OpenPort(&failure)) {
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
    arrivals_ = std::make_unique<QSocketNotifier>(PortHandle.NativeHandle(), QSocketNotifier::Read);
    connect(arrivals_.get(), &QSocketNotifier::activated, this, [this] {
        RunHandler([this] {
            // A device that has gone stays readable for ever: the next tick lets it go, and
            // until then it must not wake us again and again.
            if (ReceiveArrivedBytes() != Arrival::Bytes)
                arrivals_->setEnabled(false);
        });
    });
}

void TForm1::Disconnect()
{
    SetConnectCaption(QStringLiteral("Połącz"));
    Ustawienia1->setEnabled(true);
    arrivals_.reset();  // before the descriptor it watches is closed
    ClosePort();
    ShowStatus(QStringLiteral("Rozłączono"));
}

void TForm1::ShowStatus(const QString& status, const QString& reason)
{
    StatusBar1->SetPanelText(StatusPanel, status);
    StatusBar1->SetPanelToolTip(StatusPanel, reason);
}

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
        const PollResult poll = PollReceiver();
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
    if (++ticksAwaiting_ % 10 != 0 || !PortPresent())
        return;
    if (OpenPort()) {
        awaitingReader_ = false;
        ShowConnected();
    }
}

void TForm1::Ustawienia1Click()
{
    RunHandler([this] {
        awaitingReader_ = false;
        Form2->ShowModal();
        StatusBar1->SetPanelText(PortPanel, PortNameText());
    });
}

void TForm1::Koniec1Click()
{
    RunHandler([this] { close(); });
}
