#include "qt/MainWindow.h"

#include "qt/PortSettingsDialog.h"
#include "ui_MainWindow.h"
#include "qt/MenuBarKeyboard.h"
#include "qt/ShowingErrors.h"
#include "qt/WindowLook.h"

#include <QShowEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <utility>

namespace {

constexpr int PortPanel = 0;
constexpr int StatusPanel = 1;

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

MainWindow::MainWindow(std::filesystem::path settingsFile, ReaderPorts& ports, QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::MainWindow>()),
      desk_(std::move(settingsFile), ports),
      wakeTimer_(new QTimer(this))
{
    // Before the widgets are made, so that each lays out its text once, in the face it shows.
    setFont(MainWindowFont());
    ui->setupUi(this);
    ui->cardCodeEdit->setFont(CardCodeFont());
    ui->statusBar->AddPanel(50);
    ui->statusBar->AddPanel(0, /*fill=*/true);
    setFixedSize(ui->contentArea->maximumWidth(),
                 ui->mainMenu->sizeHint().height() + ui->contentArea->maximumHeight()
                     + ui->statusBar->maximumHeight());
    OpenFirstMenuOnF10(*ui->mainMenu);

    wakeTimer_->setObjectName(QStringLiteral("wakeTimer"));
    wakeTimer_->setSingleShot(true);
    // A coarse timer may fire early; the desk would then only ask again.
    wakeTimer_->setTimerType(Qt::PreciseTimer);
    connect(wakeTimer_, &QTimer::timeout, this, &MainWindow::wake);
    connect(ui->connectButton, &QPushButton::clicked, this, &MainWindow::toggleConnection);
    connect(ui->connectAction, &QAction::triggered, this, &MainWindow::toggleConnection);
    connect(ui->settingsAction, &QAction::triggered, this, &MainWindow::openSettings);
    connect(ui->quitAction, &QAction::triggered, this, &MainWindow::close);

    showDesk();
}

// Out of line, where Ui::MainWindow is complete.
MainWindow::~MainWindow() = default;

void MainWindow::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        CentreOnScreen(*this);
    QMainWindow::showEvent(event);
}

void MainWindow::toggleConnection()
{
    RunShowingErrors([this] { desk_.ToggleConnection(Desk::Clock::now()); });
    showDesk();
}

void MainWindow::openSettings()
{
    RunShowingErrors([this] {
        desk_.OpeningSettings();
        settingsDialog().choosePort(desk_.PortName());
    });
    showDesk();
}

PortSettingsDialog& MainWindow::settingsDialog()
{
    if (settingsDialog_ == nullptr)
        settingsDialog_ =
            new PortSettingsDialog([this](const std::string& port) { desk_.ChoosePort(port); }, this);
    return *settingsDialog_;
}

void MainWindow::portReadable()
{
    RunShowingErrors([this] { desk_.PortReadable(Desk::Clock::now()); });
    showDesk();
}

void MainWindow::wake()
{
    RunShowingErrors([this] { desk_.Wake(Desk::Clock::now()); });
    showDesk();
}

void MainWindow::showDesk()
{
    const DeskView& view = desk_.View();
    ui->connectButton->setText(Text(view.connectCaption));
    ui->connectAction->setText(Text(view.connectMenuCaption));
    ui->settingsAction->setEnabled(view.settingsEnabled);
    ui->statusBar->SetPanelText(PortPanel, Text(view.portName));
    ui->statusBar->SetPanelToolTip(PortPanel, view.portNote.empty()
                                                  ? Text(view.portName)
                                                  : Text(view.portName) + u'\n' + Text(view.portNote));
    ui->statusBar->SetPanelText(StatusPanel, Text(view.status));
    ui->statusBar->SetPanelToolTip(StatusPanel, Text(view.statusReason));
    // Only a new code changes the field, so that whoever watches it sees each code once.
    if (ui->cardCodeEdit->text() != Text(view.cardCode))
        ui->cardCodeEdit->setText(Text(view.cardCode));
    watchPort();
    armWakeTimer();
}

void MainWindow::watchPort()
{
    const DeskView& view = desk_.View();
    // Off before the next pass of the event loop could look at a descriptor the desk has closed;
    // deleted later, as this may run inside its own signal.
    if (arrivals_ && (!desk_.Connected() || watchedConnection_ != view.connection)) {
        arrivals_->setEnabled(false);
        arrivals_.release()->deleteLater();
        watchedConnection_ = 0;
    }
    if (!desk_.Connected())
        return;
    if (!arrivals_) {
        arrivals_ = std::make_unique<QSocketNotifier>(desk_.PortHandle(), QSocketNotifier::Read, this);
        arrivals_->setObjectName(QStringLiteral("arrivalWatch"));
        connect(arrivals_.get(), &QSocketNotifier::activated, this, &MainWindow::portReadable);
        watchedConnection_ = view.connection;
    }
    arrivals_->setEnabled(view.watchPort);
}

void MainWindow::armWakeTimer()
{
    const std::optional<Desk::Clock::time_point> next = desk_.NextWake();
    if (!next) {
        wakeTimer_->stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Desk::Clock::now());
    wakeTimer_->start(std::max(wait, std::chrono::milliseconds::zero()));
}
