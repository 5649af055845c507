#include "qt/MainWindow.h"

#include "desk/WindowTexts.h"
#include "qt/PortSettingsDialog.h"
#include "ui_MainWindow.h"
#include "qt/MenuBarKeyboard.h"
#include "qt/ShowingErrors.h"
#include "qt/WindowLook.h"

#include <QShowEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <utility>

namespace {

constexpr int PortPanel = 0;
constexpr int StatusPanel = 1;

QString Text(const std::string& text) { return QString::fromStdString(text); }
QString Text(const char* text) { return QString::fromUtf8(text); }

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
    // The words are the desk's, which the Windows program shows too; the button's and the connect
    // item's come with the desk's view.
    setWindowTitle(Text(window_text::ProgramName));
    ui->fileMenu->setTitle(Text(window_text::FileMenu));
    ui->settingsAction->setText(Text(window_text::SettingsMenuItem));
    ui->quitAction->setText(Text(window_text::QuitMenuItem));
    ui->cardCodeGroup->setTitle(Text(window_text::CardCodeGroup));

    ui->cardCodeEdit->setFont(CardCodeFont());
    ui->statusBar->addPanel(50);
    ui->statusBar->addPanel(0, /*fill=*/true);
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
            new PortSettingsDialog([this](const std::string& port) { return desk_.ChoosePort(port); }, this);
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
    ui->statusBar->setPanelText(PortPanel, Text(view.portName));
    ui->statusBar->setPanelToolTip(PortPanel, Text(view.PortToolTip()));
    ui->statusBar->setPanelText(StatusPanel, Text(view.status));
    ui->statusBar->setPanelToolTip(StatusPanel, Text(view.statusReason));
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
    if (const std::optional<std::chrono::milliseconds> wait = desk_.WakeDelay(Desk::Clock::now()))
        wakeTimer_->start(*wait);
    else
        wakeTimer_->stop();
}
