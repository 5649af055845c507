// The main window as the user sees it: start-up, connecting, codes arriving, disconnecting.

#include "qt/MainWindow.h"
#include "desk/Settings.h"
#include "qt/PortSettingsDialog.h"
#include "serial/SerialDeviceIdentityPosix.h"
#include "sim/PseudoTerminal.h"
#include "support/FakeSerialTree.h"
#include "support/Files.h"
#include "support/QtPrinting.h"
#include "support/ResultChecks.h"
#include "support/Widgets.h"
#include "qt/PanelStatusBar.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/sysmacros.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

const QString FailedOpen = QStringLiteral("Nie można otworzyć portu !");

class MainWindowTest : public ::testing::Test {
protected:
    // Each test's window keeps its settings in a folder of the test's own.
    void SetUp() override { window = std::make_unique<MainWindow>(settingsFile, *ports); }

    bool Connected() const { return window->desk().Connected(); }

    template <typename T>
    T* Widget(const char* name) const
    {
        return Child<T>(*window, name);
    }

    // A window started anew, as with `port` remembered in the settings file.
    void StartWith(const std::string& port)
    {
        window.reset();
        ASSERT_TRUE(Succeeded(SaveSettings(settingsFile, port)));
        window = std::make_unique<MainWindow>(settingsFile, *ports);
    }

    // The user picks `port` in Ustawienia and presses OK.
    void PickPort(const std::string& port)
    {
        QTimer::singleShot(0, [this, port] {
            auto* dialog = window->findChild<PortSettingsDialog*>();
            Child<QComboBox>(*dialog, "portCombo")->setEditText(QString::fromStdString(port));
            Child<QPushButton>(*dialog, "okButton")->click();
        });
        Widget<QAction>("settingsAction")->trigger();
    }

    void Toggle() { QTest::mouseClick(Widget<QPushButton>("connectButton"), Qt::LeftButton); }

    // The state table as the user sees it.
    struct Seen {
        QString button;
        QString menuItem;
        bool settingsEnabled;
        QString status;
    };
    Seen Look() const
    {
        return {Widget<QPushButton>("connectButton")->text(), Widget<QAction>("connectAction")->text(), Widget<QAction>("settingsAction")->isEnabled(),
                Widget<PanelStatusBar>("statusBar")->panelText(1)};
    }

    // Connected, the window takes nothing for a code until it has seen the reader's line rest: a
    // reader may be in the middle of sending as the port opens. Then nothing wakes it.
    void SeeTheLineRest() const
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Widget<QTimer>("wakeTimer")->isActive(); }, 1000));
    }

    bool CodeShows(const QString& code)
    {
        return QTest::qWaitFor([&] { return Widget<QLineEdit>("cardCodeEdit")->text() == code; }, 2000);
    }

    TempFolder folder{"main_window_test"};
    const std::filesystem::path settingsFile = folder.Path() / "vorlin-desktop.ini";
    ReaderPorts* ports = &CardReader::SystemPorts();
    std::unique_ptr<MainWindow> window;
};

#define EXPECT_SEEN(seen, button_, menuItem_, settingsEnabled_, status_)                           \
    do {                                                                                           \
        const auto s = (seen);                                                                     \
        EXPECT_EQ(s.button, button_);                                                              \
        EXPECT_EQ(s.menuItem, menuItem_);                                                          \
        EXPECT_EQ(s.settingsEnabled, settingsEnabled_);                                            \
        EXPECT_EQ(s.status, status_);                                                              \
    } while (false)

TEST_F(MainWindowTest, StartsDisconnectedOnTheBuiltInPort)
{
    EXPECT_EQ(window->windowTitle(), "Vorlin Desktop");
    EXPECT_EQ(Widget<PanelStatusBar>("statusBar")->panelText(0), "COM4");
    EXPECT_EQ(Widget<QLineEdit>("cardCodeEdit")->text(), "00 00 00 00 00");
    EXPECT_SEEN(Look(), "Połącz", "P&ołącz", true, "");
    EXPECT_FALSE(Widget<QTimer>("wakeTimer")->isActive()) << "nothing to wait for";
    EXPECT_EQ(Widget<QGroupBox>("cardCodeGroup")->title(), " Kod karty ");
    EXPECT_EQ(Widget<QMenu>("fileMenu")->title(), "Plik");
    EXPECT_EQ(Widget<QAction>("settingsAction")->text(), "&Ustawienia");
    EXPECT_EQ(Widget<QAction>("quitAction")->text(), "Koniec");
}

TEST_F(MainWindowTest, HasAFixedClientAreaAndAMonospacedRedCodeField)
{
    window->show();
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->width(), 264);
    EXPECT_EQ(window->height() - Widget<QMenuBar>("mainMenu")->height(), 116);
    EXPECT_EQ(Widget<PanelStatusBar>("statusBar")->height(), 19);
    EXPECT_FALSE(Widget<PanelStatusBar>("statusBar")->isSizeGripEnabled());

    // Codes line up under each other only in a monospaced face.
    const QFontMetrics code = Widget<QLineEdit>("cardCodeEdit")->fontMetrics();
    EXPECT_EQ(code.horizontalAdvance("1"), code.horizontalAdvance("W"))
        << QFontInfo(Widget<QLineEdit>("cardCodeEdit")->font()).family().toStdString();
    EXPECT_EQ(QFontInfo(Widget<QLineEdit>("cardCodeEdit")->font()).pixelSize(), 24);
    EXPECT_EQ(Widget<QLineEdit>("cardCodeEdit")->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_TRUE(Widget<QLineEdit>("cardCodeEdit")->isReadOnly());
    EXPECT_EQ(Widget<QPushButton>("connectButton")->focusPolicy(), Qt::NoFocus);
}

// The field shows what a card sent and nothing else: it is the window's only control that takes the
// keyboard, so whatever is typed while the window is in front would land in it.
TEST_F(MainWindowTest, TheCodeFieldTakesNoTyping)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* field = Widget<QLineEdit>("cardCodeEdit");
    ASSERT_EQ(QApplication::focusWidget(), field);

    // Keys go where the keyboard's focus is, as a desk's keyboard would send them.
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    };
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"typing", [] { QTest::keyClicks(QApplication::focusWidget(), "pu 1"); }},
        {"Backspace", [&] { press(Qt::Key_Backspace); }},
        {"Delete at the start", [&] {
             press(Qt::Key_Home);
             press(Qt::Key_Delete);
         }},
        {"pasting", [&] { press(Qt::Key_V, Qt::ControlModifier); }},
        {"cutting everything", [&] {
             press(Qt::Key_A, Qt::ControlModifier);
             press(Qt::Key_X, Qt::ControlModifier);
         }},
    };
    for (const auto& [what, edit] : edits) {
        edit();
        EXPECT_EQ(field->text(), "00 00 00 00 00") << what;
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "pasted") << "nothing was cut";
}

// What the field shows can still be taken elsewhere, from the keyboard and from its context menu.
TEST_F(MainWindowTest, TheCodeFieldGivesItsCodeAway)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* field = Widget<QLineEdit>("cardCodeEdit");
    field->setText(QStringLiteral("04 A1 3C 7F 22 "));

    QApplication::clipboard()->clear();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "04 A1 3C 7F 22 ");

    // The menu's items are told apart by the shortcuts they show, which do not depend on the
    // language of Qt's texts.
    QApplication::clipboard()->clear();
    field->setSelection(0, 2);
    const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    QStringList offered;
    QAction* copy = nullptr;
    for (QAction* action : menu->actions()) {
        const QString shortcut = action->text().section(u'\t', 1);
        if (action->isEnabled() && !action->isSeparator())
            offered << shortcut;
        if (shortcut == QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText))
            copy = action;
    }
    EXPECT_EQ(offered, QStringList({"Ctrl+C", "Ctrl+A"}));
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "04");
}

// Being read only greys nothing: the field is drawn as before in every style there is.
TEST_F(MainWindowTest, TheCodeFieldLooksAsAnEditableOne)
{
    window->show();
    auto* field = Widget<QLineEdit>("cardCodeEdit");
    field->clearFocus();
    const QFont font = field->font();
    const QPalette palette = field->palette();
    for (const QString& styleName : QStyleFactory::keys()) {
        const std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
        field->setStyle(style.get());
        field->setReadOnly(true);
        const QImage readOnly = field->grab().toImage();
        field->setReadOnly(false);
        const QImage editable = field->grab().toImage();
        field->setReadOnly(true);
        field->setStyle(nullptr);

        EXPECT_TRUE(readOnly == editable) << styleName.toStdString();
        EXPECT_EQ(field->palette(), palette) << styleName.toStdString();
        EXPECT_EQ(field->font(), font) << styleName.toStdString();
    }
}

// "Plik" has no mnemonic, so the menu is opened from the keyboard by F10, as desktops have it; from
// there the arrow keys reach Ustawienia and Koniec.
TEST_F(MainWindowTest, F10OpensTheMenuFromTheKeyboard)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* fileMenu = Widget<QMenu>("fileMenu");
    const auto press = [](Qt::Key key) {
        QWidget* popup = QApplication::activePopupWidget();
        QTest::keyClick(popup != nullptr ? popup : QApplication::focusWidget(), key);
    };

    press(Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileMenu->isVisible(); }, 1000));
    EXPECT_EQ(QApplication::activePopupWidget(), fileMenu);
    EXPECT_EQ(Widget<QMenuBar>("mainMenu")->activeAction(), fileMenu->menuAction());
    // Escape closes the menu and leaves its title lit for the arrow keys; the next one gives the
    // keyboard back to the window.
    press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fileMenu->isVisible(); }, 1000));
    press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), Widget<QLineEdit>("cardCodeEdit"));
    EXPECT_EQ(Widget<QMenuBar>("mainMenu")->activeAction(), nullptr);

    press(Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileMenu->isVisible(); }, 1000));
    for (int item = 0; item < 4 && fileMenu->activeAction() != Widget<QAction>("quitAction"); ++item)
        press(Qt::Key_Down);
    ASSERT_EQ(fileMenu->activeAction(), Widget<QAction>("quitAction"));
    press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 1000)) << "Koniec";
}

TEST_F(MainWindowTest, ShowsALongDevicePathWhole)
{
    StartWith("/dev/ttyUSB0");
    window->show();
    const auto* panel = Widget<PanelStatusBar>("statusBar")->findChildren<QLabel*>().value(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance("/dev/ttyUSB0"));
    EXPECT_EQ(panel->text(), "/dev/ttyUSB0") << "shown whole where there is room, not elided";
}

TEST_F(MainWindowTest, ReportsAPortThatCannotBeOpened)
{
    StartWith("/dev/vorlin-no-such-port");
    ::testing::internal::CaptureStderr();
    Toggle();
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_SEEN(Look(), "Połącz", "P&ołącz", true, FailedOpen);
    EXPECT_FALSE(Widget<QTimer>("wakeTimer")->isActive());
    EXPECT_FALSE(Connected());

    // Why, for whoever looks: the panel's tooltip, what a screen reader reads, one line of log.
    const QString reason = QStringLiteral("Urządzenie /dev/vorlin-no-such-port nie istnieje");
    const QLabel* status = Widget<PanelStatusBar>("statusBar")->panel(1);
    EXPECT_EQ(status->toolTip(), reason);
    EXPECT_EQ(status->accessibleDescription(), reason);
    EXPECT_EQ(logged, "vorlin-desktop: " + reason.toStdString() + "\n");

    // A reason belongs to the failure it explains.
    PseudoTerminal reader;
    PickPort(reader.DevicePath());
    Toggle();
    EXPECT_EQ(Look().status, "Połączono");
    EXPECT_EQ(status->toolTip(), "");
    EXPECT_EQ(status->accessibleDescription(), "");
}

TEST_F(MainWindowTest, ALongPortNameNeverHidesTheStatus)
{
    const QString longName = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    StartWith(longName.toStdString());
    window->show();
    Toggle();
    ASSERT_EQ(Look().status, FailedOpen);
    QTest::qWait(0);

    const QLabel* port = Widget<PanelStatusBar>("statusBar")->panel(0);
    const QLabel* status = Widget<PanelStatusBar>("statusBar")->panel(1);
    EXPECT_GE(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(FailedOpen));
    EXPECT_LE(status->geometry().right(), Widget<PanelStatusBar>("statusBar")->contentsRect().right());
    EXPECT_GE(port->width(), 50);
    EXPECT_NE(port->text(), longName);
    EXPECT_TRUE(port->text().startsWith("/dev/")) << port->text().toStdString();
    EXPECT_TRUE(port->text().contains(QChar(0x2026))) << port->text().toStdString();
    EXPECT_TRUE(port->text().endsWith("port0")) << port->text().toStdString();
    EXPECT_EQ(port->toolTip(), longName);
    EXPECT_EQ(Widget<PanelStatusBar>("statusBar")->panelText(0), longName);
}

TEST_F(MainWindowTest, ConnectsShowsCodesAndDisconnects)
{
    PseudoTerminal reader;
    StartWith(reader.DevicePath());

    Toggle();
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");

    SeeTheLineRest();
    reader.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    EXPECT_TRUE(CodeShows("04 A1 3C 7F 22 "));

    Toggle();
    EXPECT_SEEN(Look(), "Połącz", "Połącz", true, "Rozłączono");
    EXPECT_FALSE(Connected());
    EXPECT_FALSE(Widget<QTimer>("wakeTimer")->isActive()) << "nothing wakes while disconnected";
    EXPECT_EQ(Widget<QLineEdit>("cardCodeEdit")->text(), "04 A1 3C 7F 22 ") << "the last code stays";

    // The second connect works like the first, from the menu this time.
    Widget<QAction>("connectAction")->trigger();
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");
    SeeTheLineRest();
    reader.Send({0x80, 0x00, 0xFF, 0x10, 0x01});
    EXPECT_TRUE(CodeShows("80 00 FF 10 01 "));
    // Next cards, as they are laid on the reader.
    reader.Send({0x70, 0x61, 0x62, 0x63, 0x64});
    EXPECT_TRUE(CodeShows("70 61 62 63 64 "));
}

TEST_F(MainWindowTest, TheArrivalWatchIsBackAfterALookThatFoundNothing)
{
    // A look can take the bytes that made the port readable before the watch gets to them, and the
    // watch then finds nothing, which is no fault. A port found readable and empty twice running
    // stays so: the watch rests, and must be woken again, or bytes would wait for a look nobody
    // asked for.
    PseudoTerminal reader;
    StartWith(reader.DevicePath());
    Toggle();
    SeeTheLineRest();
    auto* const watch = Widget<QSocketNotifier>("portWatch");
    ASSERT_TRUE(watch->isEnabled());

    reader.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    ASSERT_TRUE(reader.WaitUntilQueued(5));
    QEvent readable(QEvent::SockAct);
    QCoreApplication::sendEvent(watch, &readable);  // takes the bytes
    QCoreApplication::sendEvent(watch, &readable);  // finds nothing
    EXPECT_TRUE(watch->isEnabled()) << "one look that finds nothing is a wait armed before a read";
    QCoreApplication::sendEvent(watch, &readable);  // finds nothing again
    EXPECT_FALSE(watch->isEnabled()) << "a port readable and empty twice running stops the watch";

    EXPECT_TRUE(QTest::qWaitFor([&] { return watch->isEnabled(); }, 1000));
    EXPECT_TRUE(CodeShows("04 A1 3C 7F 22 "));
}

TEST_F(MainWindowTest, LetsGoOfAReaderThatDisappearsAndConnectsWhenItIsBack)
{
    {
        PseudoTerminal reader;
        StartWith(reader.DevicePath());
        Toggle();
        ASSERT_TRUE(Connected());
        reader.Vanish();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Connected(); }, 2000));
    }
    EXPECT_SEEN(Look(), "Połącz", "Połącz", true, "Rozłączono");

    PseudoTerminal pluggedBackIn;
    PickPort(pluggedBackIn.DevicePath());
    Toggle();
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");
    SeeTheLineRest();
    pluggedBackIn.Send({1, 2, 3, 4, 5});
    EXPECT_TRUE(CodeShows("01 02 03 04 05 "));
}

// A port name that the test can point at one pseudo-terminal after another, as a by-id link
// follows a reader from one plug-in to the next.
class ReaderLink {
public:
    std::string Name() const { return folder_.Path() / "reader"; }
    void PointAt(const PseudoTerminal& reader)
    {
        std::filesystem::remove(Name());
        std::filesystem::create_symlink(reader.DevicePath(), Name());
    }

private:
    TempFolder folder_{"vorlin-link"};
};

// The reader, and another device under its name, in a window whose sysfs is a fake tree: the tree
// says which USB adapter a pseudo-terminal stands for, by its device number. Which devices are taken
// back, and when the user takes over, is the desk's; these see it through the window, with real
// ports.
class VanishedReaderTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        ports = &treePorts;
        MainWindowTest::SetUp();
    }

    void PlugIn(const PseudoTerminal& terminal, const FakeUsbAdapter& adapter)
    {
        tree.AddUsbPort(KernelName(terminal), FakeSerialTree::NumberOf(terminal.DevicePath()), adapter);
    }
    // Sysfs speaks of `adapter` under the pseudo-terminal's name (7 for /dev/pts/7), under another
    // number than the pseudo-terminal's.
    void NameOnly(const PseudoTerminal& terminal, const FakeUsbAdapter& adapter)
    {
        tree.AddUsbPort(KernelName(terminal), makedev(188, 0), adapter);
    }
    void Unplug(const PseudoTerminal& terminal) { tree.RemovePort(KernelName(terminal)); }

    // Connects to the reader through the link, and unplugs it: its name is free from then on. With
    // `nameOnly`, sysfs speaks of the adapter only under the reader's name.
    void ConnectAndVanish(const std::optional<FakeUsbAdapter>& adapter, bool nameOnly = false)
    {
        PseudoTerminal reader;
        if (adapter && nameOnly)
            NameOnly(reader, *adapter);
        else if (adapter)
            PlugIn(reader, *adapter);
        link.PointAt(reader);
        StartWith(link.Name());
        Toggle();
        EXPECT_TRUE(Connected());
        reader.Vanish();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Connected(); }, 1000));
        EXPECT_SEEN(Look(), "Połącz", "Połącz", true, "Rozłączono");
        Unplug(reader);
    }

    // Whether the window woke the desk to look for the vanished reader at `moment` or later: each
    // look asks for the next one a watch interval after it.
    bool LooksForTheReaderAfter(Desk::Clock::time_point moment)
    {
        return QTest::qWaitFor(
            [&] {
                const std::optional<Desk::Clock::time_point> next = window->desk().NextWake();
                return next && *next >= moment + Desk::ReaderWatchInterval;
            },
            5000);
    }

    static std::string KernelName(const PseudoTerminal& terminal)
    {
        return std::filesystem::path(terminal.DevicePath()).filename();
    }

    FakeSerialTree tree{"main-window"};
    SystemReaderPorts treePorts{[this](std::string_view, SerialPort::Device device) {
        return IdentifySerialDevice(device, tree.CharDevices());
    }};
    ReaderLink link;
    const FakeUsbAdapter readersAdapter{};
};

TEST_F(VanishedReaderTest, TakesBackByItselfTheDeviceThatVanished)
{
    ConnectAndVanish(readersAdapter);
    PseudoTerminal other;
    PlugIn(other, FakeUsbAdapter{.serialNumber = "B20Q9ABC"});
    link.PointAt(other);
    EXPECT_TRUE(LooksForTheReaderAfter(Desk::Clock::now()));
    EXPECT_FALSE(Connected()) << "another adapter of the reader's model";
    EXPECT_FALSE(other.HeldExclusively());
    Unplug(other);

    PseudoTerminal back;
    PlugIn(back, readersAdapter);
    link.PointAt(back);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Connected(); }, 2500));
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");
    SeeTheLineRest();
    back.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    EXPECT_TRUE(CodeShows("04 A1 3C 7F 22 "));
}

// After the user's own Rozłącz nothing is watched for, though the reader's adapter could tell it
// from others: it stays let go.
TEST_F(VanishedReaderTest, StaysLetGoAfterTheUsersOwnRozlacz)
{
    PseudoTerminal reader;
    PlugIn(reader, readersAdapter);
    link.PointAt(reader);
    StartWith(link.Name());
    Toggle();
    ASSERT_TRUE(Connected());

    Toggle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->desk().NextWake()) << "nothing is awaited";
    EXPECT_FALSE(Widget<QTimer>("wakeTimer")->isActive());
    EXPECT_FALSE(Connected());
    EXPECT_FALSE(reader.HeldExclusively());
    EXPECT_SEEN(Look(), "Połącz", "Połącz", true, "Rozłączono");
}

// A pseudo-terminal (the simulator's), a built-in port: nothing tells the device from the next one
// to get its name, so nothing under that name is taken for the reader.
TEST_F(VanishedReaderTest, NeverTakesBackADeviceWithNothingToIdentifyIt)
{
    ConnectAndVanish(std::nullopt);
    EXPECT_FALSE(Widget<QTimer>("wakeTimer")->isActive()) << "nothing is watched for";

    PseudoTerminal sameName;
    link.PointAt(sameName);
    // Nothing will look: no wake-up is asked for, and the port is not watched.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->desk().NextWake());
    EXPECT_FALSE(Widget<QTimer>("wakeTimer")->isActive());
    EXPECT_FALSE(Connected());
    EXPECT_FALSE(sameName.HeldExclusively());
    EXPECT_SEEN(Look(), "Połącz", "Połącz", true, "Rozłączono");

    // The user connects it by hand as ever.
    Toggle();
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");
}

// A pseudo-terminal has no entry in sysfs by its number, whatever sysfs has under its name, which
// the next pseudo-terminal may get along with its number.
TEST_F(VanishedReaderTest, NeverTakesBackAPseudoTerminalThatSysfsKnowsOnlyByName)
{
    ConnectAndVanish(readersAdapter, /*nameOnly=*/true);
    EXPECT_FALSE(Widget<QTimer>("wakeTimer")->isActive()) << "nothing is watched for";

    PseudoTerminal sameName;
    NameOnly(sameName, readersAdapter);
    link.PointAt(sameName);
    EXPECT_FALSE(Widget<QTimer>("wakeTimer")->isActive());
    EXPECT_FALSE(Connected());
    EXPECT_FALSE(sameName.HeldExclusively());
}

TEST_F(MainWindowTest, KoniecClosesTheWindowEvenWhileConnected)
{
    PseudoTerminal reader;
    StartWith(reader.DevicePath());
    window->show();
    Toggle();
    ASSERT_TRUE(Connected());

    Widget<QAction>("quitAction")->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, ReadsTheRememberedPortAtCreation)
{
    ASSERT_TRUE(Succeeded(SaveSettings(settingsFile, "/dev/ttyACM3")));

    MainWindow restarted(settingsFile);
    EXPECT_EQ(restarted.desk().PortName(), "/dev/ttyACM3");
    EXPECT_EQ(Child<PanelStatusBar>(restarted, "statusBar")->panelText(0), "/dev/ttyACM3");
}

// A window built on its own, as a test or another program builds it, has its settings dialog.
TEST_F(MainWindowTest, OpensItsOwnSettingsDialog)
{
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        opened = dialog->windowTitle() == "Konfiguracja" && dialog->parent() == window.get();
        dialog->reject();
    });
    Widget<QAction>("settingsAction")->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(Widget<PanelStatusBar>("statusBar")->panelText(0), "COM4");
}

// Quitting while connected lets go of the port as the window goes, so that the next start (or
// another program) can open it.
TEST_F(MainWindowTest, LetsGoOfThePortWhenItGoes)
{
    PseudoTerminal reader;
    StartWith(reader.DevicePath());
    Toggle();
    ASSERT_TRUE(Connected());
    window.reset();

    CardReader next;
    next.SetPortName(reader.DevicePath());
    EXPECT_TRUE(next.OpenPort());
}

// Counts the events of one type that reach a widget, and answers each one once the event loop
// turns again.
class EventCounter : public QObject {
public:
    EventCounter(QWidget& watched, QEvent::Type type, std::function<void()> answer = {})
        : type_(type), answer_(std::move(answer))
    {
        watched.installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_) {
            ++count;
            if (answer_)
                QTimer::singleShot(0, this, answer_);
        }
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> answer_;
};

// Each command reaches its handler exactly once: a command left unconnected, or connected twice,
// after a rename shows here.
TEST_F(MainWindowTest, EachCommandReachesItsHandlerOnce)
{
    PseudoTerminal reader;
    StartWith(reader.DevicePath());
    window->show();
    PortSettingsDialog* dialog = &window->settingsDialog();

    // Połącz and Rozłącz take turns, so the status says how many times the command ran.
    const auto toggles = [&](const std::function<void()>& command) {
        const QString before = Look().status;
        command();
        const QString after = Look().status;
        if (Connected())
            Widget<QPushButton>("connectButton")->click();
        return after == before ? 0 : after == "Połączono" ? 1 : 2;
    };
    // Opens Ustawienia and lets `answer` close the dialog each time it comes up.
    const auto dialogShows = [&](const std::function<void()>& answer) {
        const EventCounter shows(*dialog, QEvent::Show, answer);
        Widget<QAction>("settingsAction")->trigger();
        return shows.count;
    };
    const auto dialogEnds = [&](const char* button, void (QDialog::*ended)()) {
        QSignalSpy spy(dialog, ended);
        dialogShows([&] { Child<QPushButton>(*dialog, button)->click(); });
        return static_cast<int>(spy.count());
    };

    const std::pair<const char*, std::function<int()>> commands[] = {
        {"Połącz button", [&] { return toggles([&] { Widget<QPushButton>("connectButton")->click(); }); }},
        {"Połącz menu item", [&] { return toggles([&] { Widget<QAction>("connectAction")->trigger(); }); }},
        {"Ustawienia", [&] { return dialogShows([&] { dialog->reject(); }); }},
        {"OK", [&] { return dialogEnds("okButton", &QDialog::accepted); }},
        {"Anuluj", [&] { return dialogEnds("cancelButton", &QDialog::rejected); }},
        {"Koniec",
         [&] {
             const EventCounter closes(*window, QEvent::Close);
             Widget<QAction>("quitAction")->trigger();
             return closes.count;
         }},
    };
    for (const auto& [command, timesHandled] : commands)
        EXPECT_EQ(timesHandled(), 1) << command;
}

// A card left on a repeating reader: once its code shows, the window looks at the port once per
// rest it waits for, and a look that changes nothing it shows costs no new layout or repaint.
TEST_F(MainWindowTest, ACardLeftOnTheReaderChangesNothingOnScreen)
{
    PseudoTerminal reader;
    StartWith(reader.DevicePath());
    window->show();
    Toggle();
    SeeTheLineRest();
    std::atomic<bool> lifted = false;
    std::atomic<int> repeats = 0;
    std::thread held([&] {
        while (!lifted) {
            reader.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
            ++repeats;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    EXPECT_TRUE(CodeShows("04 A1 3C 7F 22 "));
    const EventCounter layouts(*Widget<PanelStatusBar>("statusBar"), QEvent::LayoutRequest);
    // Fifteen more repeats, and the window's looks at them all, the last once the card is lifted.
    const int shownAfter = repeats;
    EXPECT_TRUE(QTest::qWaitFor([&] { return repeats >= shownAfter + 15; }, 5000));
    lifted = true;
    held.join();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            int queued = 0;
            return ::ioctl(reader.DeviceFd(), FIONREAD, &queued) == 0 && queued == 0;
        },
        5000));
    EXPECT_EQ(layouts.count, 0);
}

// The code field's background, as each palette change leaves it, and the code's colour with it.
class PaletteRecorder : public QObject {
public:
    explicit PaletteRecorder(QWidget& widget) : widget_(widget) { widget.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange) {
            backgrounds.push_back(widget_.palette().color(QPalette::Base));
            texts.push_back(widget_.palette().color(QPalette::Text));
        }
        return false;
    }
    QWidget& widget_;
    std::vector<QColor> backgrounds;
    std::vector<QColor> texts;
};

// A card laid again shows the code already there: each read, that one too, marks the field for a
// moment (the code staying red on it), and the status panel's tooltip has the time of the last.
TEST_F(MainWindowTest, EachReadMarksTheCodeFieldForAMomentTheSameCodeAgainToo)
{
    PseudoTerminal reader;
    StartWith(reader.DevicePath());
    auto* field = Widget<QLineEdit>("cardCodeEdit");
    const QColor background = field->palette().color(QPalette::Base);
    const PaletteRecorder recorder(*field);
    Toggle();
    SeeTheLineRest();
    EXPECT_EQ(Widget<PanelStatusBar>("statusBar")->panelToolTip(1), "") << "nothing read yet";

    for (int read = 1; read <= 2; ++read) {
        reader.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->desk().View().codeReads == read; }, 2000));
        EXPECT_EQ(field->text(), "04 A1 3C 7F 22 ");
        // The mark's end is one single-shot wake-up; then nothing wakes.
        SeeTheLineRest();
        ASSERT_EQ(recorder.backgrounds.size(), 2u * read) << "read " << read;
        EXPECT_NE(recorder.backgrounds[2 * read - 2], background) << "marked at read " << read;
        EXPECT_EQ(recorder.backgrounds[2 * read - 1], background) << "back after read " << read;
        EXPECT_TRUE(Widget<QTimer>("wakeTimer")->isSingleShot());
    }
    for (const QColor& text : recorder.texts)
        EXPECT_EQ(text, QColor(255, 0, 0));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Ostatni kod: \\d\\d:\\d\\d:\\d\\d$"))
                    .match(Widget<PanelStatusBar>("statusBar")->panelToolTip(1))
                    .hasMatch())
        << Widget<PanelStatusBar>("statusBar")->panelToolTip(1).toStdString();
    EXPECT_EQ(field->toolTip(), "Dziesiętnie: 2705096482\n26 bitów: 060,32546");
}

// The code is taken whole without aiming: Ctrl+C with nothing selected, a double-click on one of its
// bytes, and the context menu's copies of the numbers printed on the card, after its own items.
TEST_F(MainWindowTest, TheCodeFieldGivesTheWholeCodeAndItsPrintedNumbers)
{
    PseudoTerminal reader;
    StartWith(reader.DevicePath());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* field = Widget<QLineEdit>("cardCodeEdit");
    EXPECT_EQ(field->toolTip(), "") << "nothing for the placeholder";
    Toggle();
    SeeTheLineRest();
    reader.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    ASSERT_TRUE(CodeShows("04 A1 3C 7F 22 "));

    field->setFocus();
    field->deselect();
    QApplication::clipboard()->clear();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "04 A1 3C 7F 22");
    field->setSelection(3, 2);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "A1") << "a selection is copied as it is";

    field->deselect();
    QTest::mouseDClick(field, Qt::LeftButton, {}, QPoint(field->width() / 3, field->height() / 2));
    EXPECT_EQ(field->selectedText(), "04 A1 3C 7F 22");

    // The menu as it pops up at a right click.
    const auto menuItems = [&] {
        field->deselect();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(field, &click);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_NE(menu, nullptr);
        return menu;
    };
    field->deselect();
    const std::unique_ptr<QMenu> standard(field->createStandardContextMenu());
    for (int item = 0; item < 2; ++item) {
        QMenu* menu = menuItems();
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), standard->actions().size() + 3);
        for (qsizetype i = 0; i < standard->actions().size(); ++i) {
            EXPECT_EQ(actions[i]->text(), standard->actions()[i]->text());
            EXPECT_EQ(actions[i]->isEnabled(), standard->actions()[i]->isEnabled());
        }
        const qsizetype own = standard->actions().size();
        EXPECT_TRUE(actions[own]->isSeparator());
        EXPECT_EQ(actions[own + 1]->text(), "Kopiuj jako dziesiętny (2705096482)");
        EXPECT_EQ(actions[own + 2]->text(), "Kopiuj jako 26 bitów (060,32546)");
        actions[own + 1 + item]->trigger();
        menu->close();
        EXPECT_EQ(QApplication::clipboard()->text(), item == 0 ? "2705096482" : "060,32546");
    }
}

// Before the first read the menu is the field's own, and Ctrl+C copies the placeholder whole.
TEST_F(MainWindowTest, ThePlaceholderOffersNoPrintedNumbers)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* field = Widget<QLineEdit>("cardCodeEdit");
    QContextMenuEvent click(QContextMenuEvent::Keyboard, QPoint(5, 5), field->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(field, &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const std::unique_ptr<QMenu> standard(field->createStandardContextMenu());
    EXPECT_EQ(menu->actions().size(), standard->actions().size());
    menu->close();
    EXPECT_EQ(field->toolTip(), "");
    EXPECT_EQ(Widget<PanelStatusBar>("statusBar")->panelToolTip(1), "");
}

}  // namespace
