#include "app/Unit1.h"

#include "link/PortState.h"
#include "link/Receiver.h"
#include "link/SerialConnection.h"
#include "platform/EventHandler.h"
#include "platform/FormAppearance.h"
#include "settings/Settings.h"
#include "settings/Unit2.h"

#include <QShowEvent>
#include <QTimer>

TForm1* Form1 = nullptr;

namespace {

constexpr int PortPanel = 0;
constexpr int StatusPanel = 1;

QString PortNameText() { return QString::fromStdString(PortName); }

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), Timer1(new QTimer(this))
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
    LoadSettings();
    StatusBar1->SetPanelText(PortPanel, PortNameText());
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
        if (PortOpen)
            Disconnect();
        else
            Connect();
    });
}

void TForm1::Connect()
{
    if (!OpenPort()) {
        StatusBar1->SetPanelText(StatusPanel, QStringLiteral("Nie można otworzyć portu !"));
        return;
    }
    SetConnectCaption(QStringLiteral("Rozłącz"));
    Ustawienia1->setEnabled(false);
    Timer1->start();
    StatusBar1->SetPanelText(StatusPanel, QStringLiteral("Połączono"));
}

void TForm1::Disconnect()
{
    SetConnectCaption(QStringLiteral("Połącz"));
    Ustawienia1->setEnabled(true);
    ClosePort();
    StatusBar1->SetPanelText(StatusPanel, QStringLiteral("Rozłączono"));
}

void TForm1::SetConnectCaption(const QString& caption)
{
    SpeedButton1->setText(caption);
    Pocz1->setText(caption);
}

void TForm1::Timer1Timer()
{
    RunHandler([this] {
        const PollResult poll = PollReceiver();
        if (poll.cardCode)
            Edit3->setText(QString::fromStdString(*poll.cardCode));
        // Only while bytes are arriving: one more look before the next tick.
        if (poll.lookAgainIn)
            QTimer::singleShot(*poll.lookAgainIn, this, &TForm1::Timer1Timer);
        // A vanished device is let go at once, so that its name is free when it comes back.
        if (poll.deviceGone)
            Disconnect();
    });
}

void TForm1::Ustawienia1Click()
{
    RunHandler([this] {
        Form2->ShowModal();
        StatusBar1->SetPanelText(PortPanel, PortNameText());
    });
}

void TForm1::Koniec1Click()
{
    RunHandler([this] { close(); });
}
