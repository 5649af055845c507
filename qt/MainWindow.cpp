#include "qt/MainWindow.h"

#include "desk/WindowTexts.h"
#include "qt/OptionsMenu.h"
#include "qt/PortSettingsDialog.h"
#include "ui_MainWindow.h"
#include "desk/ShownCode.h"
#include "qt/MenuBarKeyboard.h"
#include "qt/ShowingErrors.h"
#include "qt/WindowLook.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <utility>

namespace {

constexpr int PortPanel = 0;
constexpr int StatusPanel = 1;

// The code field's background for a moment after each read: pale, so that the red code stays as
// easy to read as on white.
const QColor MarkedCodeBackground(255, 240, 170);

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

    optionsMenu_ = new OptionsMenu({.opening = [this] { RunShowingErrors([this] { desk_.OptionsMenuOpening(); }); showDesk(); },
                                    .changed = [this](const DeskOptions& options) { changeOptions(options); },
                                    .startWithSystem = [this](bool on) { startWithSystem(on); }},
                                   this);
    ui->mainMenu->addMenu(optionsMenu_);

    ui->cardCodeEdit->setFont(CardCodeFont());
    ui->statusBar->addPanel(50);
    ui->statusBar->addPanel(0, /*fill=*/true);
    setFixedSize(ui->contentArea->maximumWidth(),
                 ui->mainMenu->sizeHint().height() + ui->contentArea->maximumHeight()
                     + ui->statusBar->maximumHeight());
    OpenFirstMenuOnF10(*ui->mainMenu);
    codePalette_ = markedCodePalette_ = ui->cardCodeEdit->palette();
    markedCodePalette_.setColor(QPalette::Base, MarkedCodeBackground);
    ui->cardCodeEdit->installEventFilter(this);
    ui->cardCodeEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->cardCodeEdit, &QWidget::customContextMenuRequested, this, &MainWindow::showCodeFieldMenu);

    wakeTimer_->setObjectName(QStringLiteral("wakeTimer"));
    wakeTimer_->setSingleShot(true);
    // A coarse timer may fire early; the desk would then only ask again.
    wakeTimer_->setTimerType(Qt::PreciseTimer);
    connect(wakeTimer_, &QTimer::timeout, this, &MainWindow::wake);
    connect(ui->connectButton, &QPushButton::clicked, this, &MainWindow::toggleConnection);
    connect(ui->connectAction, &QAction::triggered, this, &MainWindow::toggleConnection);
    connect(ui->settingsAction, &QAction::triggered, this, &MainWindow::openSettings);
    connect(ui->quitAction, &QAction::triggered, this, &MainWindow::close);
    // A code is typed into another program's window only: not while this program has the focus.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        desk_.ProgramFocused(state == Qt::ApplicationActive);
    });
    desk_.ProgramFocused(QGuiApplication::applicationState() == Qt::ApplicationActive);

    RunShowingErrors([this] { desk_.Start(Desk::Clock::now()); });
    keepOnTop();
    showDesk();
}

void MainWindow::useSession(DeskSession session)
{
    desk_.UseSession(std::move(session));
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
        if (const std::optional<Desk::SettingsOpen> open = desk_.OpenSettings())
            settingsDialog().choosePort(desk_.PortName());
    });
    showDesk();
}

void MainWindow::changeOptions(const DeskOptions& options)
{
    // In use at once; when the file cannot keep them, the box says why and they last this run.
    RunShowingErrors([this, &options] {
        if (const Result<void> changed = desk_.ChangeOptions(options); !changed)
            ShowErrorBox(changed.Error());
    });
    keepOnTop();
    showDesk();
}

void MainWindow::startWithSystem(bool on)
{
    RunShowingErrors([this, on] {
        if (const Result<void> set = desk_.StartWithSystem(on); !set)
            ShowErrorBox(set.Error());
    });
    showDesk();
}

void MainWindow::keepOnTop()
{
    // The window manager is asked through _NET_WM_STATE_ABOVE. Changing the hint hides a window
    // that is shown: it is shown again, where it was.
    const bool onTop = desk_.View().options.alwaysOnTop;
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown)
        show();
}

PortSettingsDialog& MainWindow::settingsDialog()
{
    if (settingsDialog_ == nullptr)
        settingsDialog_ = new PortSettingsDialog(
            [this](const std::string& port) {
                // The port is in use from here on, also when it cannot be remembered and the dialog
                // stays open: the window names it at once.
                Result<void> chosen = desk_.ChoosePort(port);
                showDesk();
                return chosen;
            },
            this);
    return *settingsDialog_;
}

void MainWindow::portReadable()
{
    RunShowingErrors([this] { desk_.PortReadable(watchedConnection_, Desk::Clock::now()); });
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
    optionsMenu_->showView(view);
    ui->statusBar->setPanelText(PortPanel, Text(view.portName));
    ui->statusBar->setPanelToolTip(PortPanel, Text(view.PortToolTip()));
    ui->statusBar->setPanelText(StatusPanel, Text(view.status));
    ui->statusBar->setPanelToolTip(StatusPanel, Text(StatusToolTip(view)));
    showCode();
    watchPort();
    armWakeTimer();
}

void MainWindow::showCode()
{
    const DeskView& view = desk_.View();
    QLineEdit& field = *ui->cardCodeEdit;
    // Only a new code changes the text, so that whoever watches it sees each code once; each read,
    // the same code again too, is marked by the background alone.
    if (field.text() != Text(view.cardCode))
        field.setText(Text(view.cardCode));
    const QPalette& palette = view.codeHighlighted ? markedCodePalette_ : codePalette_;
    if (field.palette() != palette)
        field.setPalette(palette);
    const QString tip = Text(CodeToolTip(view));
    if (field.toolTip() != tip)
        field.setToolTip(tip);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui->cardCodeEdit)
        return QMainWindow::eventFilter(watched, event);
    QLineEdit& field = *ui->cardCodeEdit;
    const QString code = Text(WholeCode(desk_.View()));
    // The code is taken whole without aiming: Ctrl+C with nothing selected copies it, and a
    // double-click selects it rather than one of its bytes.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)
        && !field.hasSelectedText()) {
        QGuiApplication::clipboard()->setText(code);
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        field.setSelection(0, static_cast<int>(code.size()));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showCodeFieldMenu(const QPoint& at)
{
    // The field's own menu, as it would show it, and after it the numbers printed on the card.
    QLineEdit& field = *ui->cardCodeEdit;
    QMenu* menu = field.createStandardContextMenu();
    menu->setObjectName(QStringLiteral("codeFieldMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::vector<CopyChoice> choices = CopyChoices(desk_.View());
    if (!choices.empty())
        menu->addSeparator();
    for (const CopyChoice& choice : choices) {
        const QString text = Text(choice.text);
        menu->addAction(Text(choice.caption), menu, [text] { QGuiApplication::clipboard()->setText(text); });
    }
    menu->popup(field.mapToGlobal(at));
}

void MainWindow::watchPort()
{
    const DeskView& view = desk_.View();
    // Off before the next pass of the event loop could look at a descriptor the desk has closed;
    // deleted later, as this may run inside its own signal.
    if (portWatch_ && (!desk_.Connected() || watchedConnection_ != view.connection)) {
        portWatch_->setEnabled(false);
        portWatch_.release()->deleteLater();
        watchedConnection_ = 0;
    }
    if (!desk_.Connected())
        return;
    if (!portWatch_) {
        portWatch_ = std::make_unique<QSocketNotifier>(desk_.WatchHandle(), QSocketNotifier::Read, this);
        portWatch_->setObjectName(QStringLiteral("portWatch"));
        connect(portWatch_.get(), &QSocketNotifier::activated, this, &MainWindow::portReadable);
        watchedConnection_ = view.connection;
    }
    portWatch_->setEnabled(view.watchPort);
}

void MainWindow::armWakeTimer()
{
    if (const std::optional<std::chrono::milliseconds> wait = desk_.WakeDelay(Desk::Clock::now()))
        wakeTimer_->start(*wait);
    else
        wakeTimer_->stop();
}
