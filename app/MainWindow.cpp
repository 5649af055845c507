#include "app/MainWindow.h"

#include "settings/PortSettingsDialog.h"
#include "settings/Settings.h"
#include "ui_MainWindow.h"
#include "widgets/MenuBarKeyboard.h"
#include "widgets/ShowingErrors.h"
#include "widgets/WindowLook.h"

#include <QShowEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <utility>

namespace {

constexpr int PortPanel = 0;
constexpr int StatusPanel = 1;

}  // namespace

MainWindow::MainWindow(QWidget* parent, std::filesystem::path ttyClassFolder)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::MainWindow>()),
      pollTimer_(new QTimer(this)),
      restLook_(new QTimer(this)),
      ttyClassFolder_(std::move(ttyClassFolder)),
      settingsFile_(SettingsFilePath()),
      settingsDialog_(new PortSettingsDialog(settingsFile_, this))
{
    ui->setupUi(this);

    setFont(WithGenericFallback(font(), QFont::SansSerif));
    ui->cardCodeEdit->setFont(WithGenericFallback(ui->cardCodeEdit->font(), QFont::TypeWriter));
    ui->statusBar->AddPanel(50);
    ui->statusBar->AddPanel(0, /*fill=*/true);
    setFixedSize(ui->contentArea->maximumWidth(),
                 ui->mainMenu->sizeHint().height() + ui->contentArea->maximumHeight()
                     + ui->statusBar->maximumHeight());

    pollTimer_->setObjectName(QStringLiteral("pollTimer"));
    pollTimer_->setInterval(100);
    connect(pollTimer_, &QTimer::timeout, this, &MainWindow::pollReader);
    restLook_->setObjectName(QStringLiteral("restLook"));
    restLook_->setSingleShot(true);
    // A coarse timer may fire early, and a look before the rest is complete proves nothing.
    restLook_->setTimerType(Qt::PreciseTimer);
    connect(restLook_, &QTimer::timeout, this, [this] {
        RunShowingErrors([this] {
            // A device that has gone is let go by the next tick.
            if (reader_.ReceiveArrivedBytes() != Arrival::DeviceGone)
                lookForRest();
        });
    });
    connect(ui->connectButton, &QPushButton::clicked, this, &MainWindow::toggleConnection);
    connect(ui->connectAction, &QAction::triggered, this, &MainWindow::toggleConnection);
    connect(ui->settingsAction, &QAction::triggered, this, &MainWindow::openSettings);
    connect(ui->quitAction, &QAction::triggered, this, &MainWindow::close);
    OpenFirstMenuOnF10(*ui->mainMenu);

    loadSettings();
}

// Out of line, where Ui::MainWindow is complete.
MainWindow::~MainWindow() = default;

void MainWindow::loadSettings()
{
    LoadedSettings loaded = LoadSettings(settingsFile_, reader_.PortName());
    reader_.SetPortName(std::move(loaded.portName));
    ui->statusBar->SetPanelText(PortPanel, portNameText());
    // The window stays as without a file; the reason is there for whoever looks for it.
    if (!loaded.unreadable.empty()) {
        std::cerr << "vorlin-desktop: " << loaded.unreadable << std::endl;
        ui->statusBar->SetPanelToolTip(PortPanel,
                                       portNameText() + u'\n' + QString::fromStdString(loaded.unreadable));
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        CentreOnScreen(*this);
    QMainWindow::showEvent(event);
}

void MainWindow::toggleConnection()
{
    RunShowingErrors([this] {
        awaitingReader_ = false;
        if (reader_.IsOpen())
            disconnectReader();
        else
            connectReader();
    });
}

void MainWindow::connectReader()
{
    PortOpenFailure failure;
    if (!reader_.OpenPort(&failure)) {
        // The status text stays short; the reason waits in its tooltip, and in the log of
        // whoever started the program, for someone who looks for it.
        showStatus(QStringLiteral("Nie można otworzyć portu !"), QString::fromStdString(failure.reason));
        std::cerr << "vorlin-desktop: " << failure.reason << '\n';
        return;
    }
    connectedDevice_ = IdentifySerialDevice(reader_.PortName(), ttyClassFolder_);
    showConnected();
}

void MainWindow::showConnected()
{
    setConnectCaption(QStringLiteral("Rozłącz"));
    ui->settingsAction->setEnabled(false);
    pollTimer_->start();
    watchArrivals();
    showStatus(QStringLiteral("Połączono"));
}

void MainWindow::watchArrivals()
{
    // Bytes are taken in as they reach the port, so that a tick knows whether the reader is still
    // sending; an idle line wakes nothing.
    arrivals_ = std::make_unique<QSocketNotifier>(reader_.NativeHandle(), QSocketNotifier::Read, this);
    arrivals_->setObjectName(QStringLiteral("arrivalWatch"));
    connect(arrivals_.get(), &QSocketNotifier::activated, this, [this] {
        RunShowingErrors([this] {
            // A device that has gone stays readable for ever: the next tick lets it go, and
            // until then it must not wake us again and again.
            if (reader_.ReceiveArrivedBytes() != Arrival::Bytes)
                arrivals_->setEnabled(false);
            lookForRest();
        });
    });
    // A reader may be sending as the port opens; the line counts as resting once a look has
    // seen it rest.
    lookForRest();
}

void MainWindow::lookForRest()
{
    const std::optional<CardReader::Clock::time_point> due = reader_.NextLookDue();
    if (!due) {
        restLook_->stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - CardReader::Clock::now());
    restLook_->start(std::max(wait, std::chrono::milliseconds::zero()));
}

void MainWindow::disconnectReader()
{
    setConnectCaption(QStringLiteral("Połącz"));
    ui->settingsAction->setEnabled(true);
    arrivals_.reset();  // before the descriptor it watches is closed
    restLook_->stop();
    reader_.ClosePort();
    showStatus(QStringLiteral("Rozłączono"));
}

void MainWindow::showStatus(const QString& status, const QString& reason)
{
    ui->statusBar->SetPanelText(StatusPanel, status);
    ui->statusBar->SetPanelToolTip(StatusPanel, reason);
}

QString MainWindow::portNameText() const { return QString::fromStdString(reader_.PortName()); }

void MainWindow::setConnectCaption(const QString& caption)
{
    ui->connectButton->setText(caption);
    ui->connectAction->setText(caption);
}

void MainWindow::pollReader()
{
    RunShowingErrors([this] {
        if (awaitingReader_) {
            reconnectIfReaderIsBack();
            return;
        }
        const PollResult poll = reader_.PollReceiver();
        if (poll.cardCode)
            ui->cardCodeEdit->setText(QString::fromStdString(*poll.cardCode));
        if (arrivals_)
            arrivals_->setEnabled(true);
        lookForRest();
        // A vanished device is let go at once, so that its name is free when it comes back.
        if (poll.deviceGone) {
            disconnectReader();
            awaitingReader_ = connectedDevice_.has_value();
            ticksAwaiting_ = 0;
        }
    });
}

void MainWindow::reconnectIfReaderIsBack()
{
    // Once a second is soon enough for a reader being plugged back in, and a name that is not
    // there yet costs one stat(). Whatever the name leads to now is opened only when it is the
    // device that vanished: a freed name goes to the next adapter plugged in, or the next
    // pseudo-terminal opened, and opening it would set up someone else's line and show what they
    // type as card codes. An open that still fails (udev not done with the device's permissions
    // yet) is tried again quietly: the user did not ask for it.
    if (++ticksAwaiting_ % 10 != 0 || !reader_.PortPresent()
        || IdentifySerialDevice(reader_.PortName(), ttyClassFolder_) != connectedDevice_)
        return;
    if (reader_.OpenPort()) {
        awaitingReader_ = false;
        showConnected();
    }
}

void MainWindow::openSettings()
{
    RunShowingErrors([this] {
        awaitingReader_ = false;
        reader_.SetPortName(settingsDialog_->choosePort(reader_.PortName()));
        ui->statusBar->SetPanelText(PortPanel, portNameText());
    });
}
