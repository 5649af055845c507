// The main window as the user sees it: start-up, connecting, codes arriving, disconnecting.

#include "app/Unit1.h"
#include "settings/Settings.h"
#include "settings/Unit2.h"
#include "support/PseudoTerminal.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

const QString FailedOpen = QStringLiteral("Nie można otworzyć portu !");

class MainWindow : public ::testing::Test {
protected:
    // The window reads the settings file as it is built, so it is built once the file is gone.
    void SetUp() override
    {
        std::filesystem::remove(SettingsFilePath());
        window = std::make_unique<TForm1>();
    }

    void TearDown() override
    {
        window.reset();
        std::filesystem::remove(SettingsFilePath());
    }

    CardReader& Reader() const { return window->Reader(); }

    void Toggle() { QTest::mouseClick(window->SpeedButton1, Qt::LeftButton); }

    // The state table as the user sees it.
    struct Seen {
        QString button;
        QString menuItem;
        bool settingsEnabled;
        QString status;
    };
    Seen Look() const
    {
        return {window->SpeedButton1->text(), window->Pocz1->text(), window->Ustawienia1->isEnabled(),
                window->StatusBar1->PanelText(1)};
    }

    bool CodeShows(const QString& code)
    {
        return QTest::qWaitFor([&] { return window->Edit3->text() == code; }, 2000);
    }

    std::unique_ptr<TForm1> window;
};

#define EXPECT_SEEN(seen, button_, menuItem_, settingsEnabled_, status_)                           \
    do {                                                                                           \
        const auto s = (seen);                                                                     \
        EXPECT_EQ(s.button, button_);                                                              \
        EXPECT_EQ(s.menuItem, menuItem_);                                                          \
        EXPECT_EQ(s.settingsEnabled, settingsEnabled_);                                            \
        EXPECT_EQ(s.status, status_);                                                              \
    } while (false)

TEST_F(MainWindow, StartsDisconnectedOnTheBuiltInPort)
{
    EXPECT_EQ(window->windowTitle(), "Vorlin Desktop");
    EXPECT_EQ(window->StatusBar1->PanelText(0), "COM4");
    EXPECT_EQ(window->Edit3->text(), "00 00 00 00 00");
    EXPECT_SEEN(Look(), "Połącz", "P&ołącz", true, "");
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(window->Timer1->interval(), 100);
    EXPECT_EQ(window->GroupBox2->title(), " Kod karty ");
    EXPECT_EQ(window->Plik->title(), "Plik");
    EXPECT_EQ(window->Ustawienia1->text(), "&Ustawienia");
    EXPECT_EQ(window->Koniec1->text(), "Koniec");
}

TEST_F(MainWindow, HasAFixedClientAreaAndAMonospacedRedCodeField)
{
    window->show();
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->width(), 264);
    EXPECT_EQ(window->height() - window->MainMenu1->height(), 116);
    EXPECT_EQ(window->StatusBar1->height(), 19);
    EXPECT_FALSE(window->StatusBar1->isSizeGripEnabled());

    // Codes line up under each other only in a monospaced face.
    const QFontMetrics code = window->Edit3->fontMetrics();
    EXPECT_EQ(code.horizontalAdvance("1"), code.horizontalAdvance("W"))
        << QFontInfo(window->Edit3->font()).family().toStdString();
    EXPECT_EQ(QFontInfo(window->Edit3->font()).pixelSize(), 24);
    EXPECT_EQ(window->Edit3->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_FALSE(window->Edit3->isReadOnly());
    EXPECT_EQ(window->SpeedButton1->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindow, ShowsALongDevicePathWhole)
{
    Reader().SetPortName("/dev/ttyUSB0");
    window->FormCreate();
    window->show();
    const auto* panel = window->StatusBar1->findChildren<QLabel*>().value(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance("/dev/ttyUSB0"));
    EXPECT_EQ(panel->text(), "/dev/ttyUSB0") << "shown whole where there is room, not elided";
}

TEST_F(MainWindow, ReportsAPortThatCannotBeOpened)
{
    Reader().SetPortName("/dev/vorlin-no-such-port");
    ::testing::internal::CaptureStderr();
    Toggle();
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_SEEN(Look(), "Połącz", "P&ołącz", true, FailedOpen);
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_FALSE(Reader().IsOpen());

    // Why, for whoever looks: the panel's tooltip, what a screen reader reads, one line of log.
    const QString reason = QStringLiteral("Urządzenie /dev/vorlin-no-such-port nie istnieje");
    const QLabel* status = window->StatusBar1->Panel(1);
    EXPECT_EQ(status->toolTip(), reason);
    EXPECT_EQ(status->accessibleDescription(), reason);
    EXPECT_EQ(logged, "vorlin-desktop: " + reason.toStdString() + "\n");

    // A reason belongs to the failure it explains.
    PseudoTerminal reader;
    Reader().SetPortName(reader.DevicePath());
    Toggle();
    EXPECT_EQ(Look().status, "Połączono");
    EXPECT_EQ(status->toolTip(), "");
    EXPECT_EQ(status->accessibleDescription(), "");
}

TEST_F(MainWindow, ALongPortNameNeverHidesTheStatus)
{
    const QString longName = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    Reader().SetPortName(longName.toStdString());
    window->FormCreate();
    window->show();
    Toggle();
    ASSERT_EQ(Look().status, FailedOpen);
    QTest::qWait(0);

    const QLabel* port = window->StatusBar1->Panel(0);
    const QLabel* status = window->StatusBar1->Panel(1);
    EXPECT_GE(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(FailedOpen));
    EXPECT_LE(status->geometry().right(), window->StatusBar1->contentsRect().right());
    EXPECT_GE(port->width(), 50);
    EXPECT_NE(port->text(), longName);
    EXPECT_TRUE(port->text().startsWith("/dev/")) << port->text().toStdString();
    EXPECT_TRUE(port->text().contains(QChar(0x2026))) << port->text().toStdString();
    EXPECT_TRUE(port->text().endsWith("port0")) << port->text().toStdString();
    EXPECT_EQ(port->toolTip(), longName);
    EXPECT_EQ(window->StatusBar1->PanelText(0), longName);
}

TEST_F(MainWindow, ConnectsShowsCodesAndDisconnects)
{
    PseudoTerminal reader;
    Reader().SetPortName(reader.DevicePath());

    Toggle();
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");
    EXPECT_TRUE(window->Timer1->isActive());

    reader.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    EXPECT_TRUE(CodeShows("04 A1 3C 7F 22 "));

    Toggle();
    EXPECT_SEEN(Look(), "Połącz", "Połącz", true, "Rozłączono");
    EXPECT_FALSE(Reader().IsOpen());
    EXPECT_TRUE(window->Timer1->isActive()) << "the timer runs on; its ticks do nothing";
    EXPECT_EQ(window->Edit3->text(), "04 A1 3C 7F 22 ") << "the last code stays";

    // The second connect works like the first, from the menu this time.
    window->Pocz1->trigger();
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");
    reader.Send({0x80, 0x00, 0xFF, 0x10, 0x01});
    EXPECT_TRUE(CodeShows("80 00 FF 10 01 "));
}

TEST_F(MainWindow, ACardRightAfterATickOnAQuietLineShowsWhole)
{
    // Whether a tick cuts a burst depends on when its bytes came, so the window takes bytes in as
    // they reach the port: a tick that reads them itself would take a code that had long arrived
    // for one still arriving, and drop the next card laid on the reader just after it.
    PseudoTerminal reader;
    Reader().SetPortName(reader.DevicePath());
    Toggle();
    window->Timer1->stop();  // the ticks are the test's

    reader.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    QTest::qWait(100);
    window->Timer1Timer();
    EXPECT_EQ(window->Edit3->text(), "04 A1 3C 7F 22 ");

    reader.Send({0x70, 0x61, 0x62, 0x63, 0x64});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            window->Timer1Timer();
            return window->Edit3->text() == "70 61 62 63 64 ";
        },
        1000));
}

TEST_F(MainWindow, LetsGoOfAReaderThatDisappearsAndConnectsWhenItIsBack)
{
    {
        PseudoTerminal reader;
        Reader().SetPortName(reader.DevicePath());
        Toggle();
        ASSERT_TRUE(Reader().IsOpen());
        reader.Vanish();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Reader().IsOpen(); }, 2000));
    }
    EXPECT_SEEN(Look(), "Połącz", "Połącz", true, "Rozłączono");

    PseudoTerminal pluggedBackIn;
    Reader().SetPortName(pluggedBackIn.DevicePath());
    Toggle();
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");
    pluggedBackIn.Send({1, 2, 3, 4, 5});
    EXPECT_TRUE(CodeShows("01 02 03 04 05 "));
}

// A port name that the test can point at one pseudo-terminal after another, as a by-id link
// follows a reader from one plug-in to the next.
class ReaderLink {
public:
    ReaderLink() { std::filesystem::create_directories(folder_); }
    ~ReaderLink() { std::filesystem::remove_all(folder_); }

    std::string Name() const { return folder_ / "reader"; }
    void PointAt(const PseudoTerminal& reader)
    {
        std::filesystem::remove(Name());
        std::filesystem::create_symlink(reader.DevicePath(), Name());
    }

private:
    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("vorlin-link-" + std::to_string(::getpid()));
};

TEST_F(MainWindow, ConnectsByItselfWhenAVanishedReaderComesBack)
{
    ReaderLink link;
    auto first = std::make_unique<PseudoTerminal>();
    link.PointAt(*first);
    Reader().SetPortName(link.Name());
    Toggle();
    ASSERT_TRUE(Reader().IsOpen());

    first->Vanish();
    window->Timer1Timer();
    EXPECT_SEEN(Look(), "Połącz", "Połącz", true, "Rozłączono");
    first.reset();
    for (int tick = 0; tick < 30; ++tick)
        window->Timer1Timer();
    EXPECT_FALSE(Reader().IsOpen()) << "nothing is there yet";

    PseudoTerminal second;
    link.PointAt(second);
    for (int tick = 0; tick < 10 && !Reader().IsOpen(); ++tick)
        window->Timer1Timer();
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");
    second.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    EXPECT_TRUE(CodeShows("04 A1 3C 7F 22 "));
}

TEST_F(MainWindow, LeavesReconnectingToTheUserOnceTheyAct)
{
    ReaderLink link;
    const std::pair<const char*, std::function<void()>> takeovers[] = {
        {"Rozłącz", [&] { Toggle(); }},
        {"Połącz while the reader is away", [&] {
             ASSERT_FALSE(Reader().IsOpen());
             Toggle();
         }},
        {"Ustawienia", [&] {
             ASSERT_FALSE(Reader().IsOpen());
             auto* dialog = window->findChild<TForm2*>();
             ASSERT_NE(dialog, nullptr);
             QTimer::singleShot(0, dialog, &QDialog::reject);
             window->Ustawienia1->trigger();
         }},
    };
    for (const auto& [what, takeOver] : takeovers) {
        auto first = std::make_unique<PseudoTerminal>();
        link.PointAt(*first);
        Reader().SetPortName(link.Name());
        Toggle();
        ASSERT_TRUE(Reader().IsOpen()) << what;
        if (std::string(what) != "Rozłącz") {
            first->Vanish();
            window->Timer1Timer();
            ASSERT_FALSE(Reader().IsOpen()) << what;
        }
        takeOver();
        first.reset();

        PseudoTerminal second;
        link.PointAt(second);
        for (int tick = 0; tick < 30; ++tick)
            window->Timer1Timer();
        EXPECT_FALSE(Reader().IsOpen()) << what;
        EXPECT_EQ(Look().button, "Połącz") << what;
    }
}

TEST_F(MainWindow, KoniecClosesTheWindowEvenWhileConnected)
{
    PseudoTerminal reader;
    Reader().SetPortName(reader.DevicePath());
    window->show();
    Toggle();
    ASSERT_TRUE(Reader().IsOpen());

    window->Koniec1->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, ReadsTheRememberedPortAtCreation)
{
    SaveSettings(SettingsFilePath(), "/dev/ttyACM3");

    TForm1 restarted;
    EXPECT_EQ(restarted.Reader().PortName(), "/dev/ttyACM3");
    EXPECT_EQ(restarted.StatusBar1->PanelText(0), "/dev/ttyACM3");
}

// A window built on its own, as a test or another program builds it, has its settings dialog.
TEST_F(MainWindow, OpensItsOwnSettingsDialog)
{
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        opened = dialog->windowTitle() == "Konfiguracja" && dialog->parent() == window.get();
        dialog->reject();
    });
    window->Ustawienia1->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(window->StatusBar1->PanelText(0), "COM4");
}

// Quitting while connected lets go of the port as the window goes, so that the next start (or
// another program) can open it.
TEST_F(MainWindow, LetsGoOfThePortWhenItGoes)
{
    PseudoTerminal reader;
    Reader().SetPortName(reader.DevicePath());
    Toggle();
    ASSERT_TRUE(Reader().IsOpen());
    window.reset();

    CardReader next;
    next.SetPortName(reader.DevicePath());
    EXPECT_TRUE(next.OpenPort());
}

// An earlier run stopped half-way can leave a settings file naming another port beside the test;
// the fixture's window must not see it.
TEST(MainWindowFixture, BuildsItsWindowAfterALeftoverSettingsFileIsGone)
{
    struct Probe : MainWindow {
        void TestBody() override {}
        QString PortPanel()
        {
            SetUp();
            const QString shown = window->StatusBar1->PanelText(0);
            TearDown();
            return shown;
        }
    };
    std::ofstream(SettingsFilePath()) << "[CONFIG]\nCOMPORT=/dev/ttyS9\n";
    Probe probe;
    EXPECT_EQ(probe.PortPanel(), "COM4");
    EXPECT_FALSE(std::filesystem::exists(SettingsFilePath()));
}

}  // namespace
