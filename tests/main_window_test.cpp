// The main window as the user sees it: start-up, connecting, codes arriving, disconnecting.

#include "app/Unit1.h"
#include "link/PortState.h"
#include "link/SerialConnection.h"
#include "settings/Settings.h"
#include "settings/Unit2.h"
#include "support/PseudoTerminal.h"

#include <QFontInfo>
#include <QLabel>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString FailedOpen = QStringLiteral("Nie można otworzyć portu !");

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove(SettingsFilePath());
        PortName = "COM4";
        Form1 = window.get();
    }

    void TearDown() override
    {
        if (PortOpen)
            ClosePort();
        Form1 = nullptr;
        PortName = "COM4";
    }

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

    std::unique_ptr<TForm1> window = std::make_unique<TForm1>();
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
    PortName = "/dev/ttyUSB0";
    window->FormCreate();
    window->show();
    const auto* panel = window->StatusBar1->findChildren<QLabel*>().value(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(panel->width(), panel->fontMetrics().horizontalAdvance("/dev/ttyUSB0"));
}

TEST_F(MainWindow, ReportsAPortThatCannotBeOpened)
{
    PortName = "/dev/vorlin-no-such-port";
    Toggle();
    EXPECT_SEEN(Look(), "Połącz", "P&ołącz", true, FailedOpen);
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_FALSE(PortOpen);
}

TEST_F(MainWindow, ConnectsShowsCodesAndDisconnects)
{
    PseudoTerminal reader;
    PortName = reader.DevicePath();

    Toggle();
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");
    EXPECT_TRUE(window->Timer1->isActive());

    reader.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    EXPECT_TRUE(CodeShows("04 A1 3C 7F 22 "));

    Toggle();
    EXPECT_SEEN(Look(), "Połącz", "Połącz", true, "Rozłączono");
    EXPECT_FALSE(PortOpen);
    EXPECT_TRUE(window->Timer1->isActive()) << "the timer runs on; its ticks do nothing";
    EXPECT_EQ(window->Edit3->text(), "04 A1 3C 7F 22 ") << "the last code stays";

    // The second connect works like the first, from the menu this time.
    window->Pocz1->trigger();
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");
    reader.Send({0x80, 0x00, 0xFF, 0x10, 0x01});
    EXPECT_TRUE(CodeShows("80 00 FF 10 01 "));
}

TEST_F(MainWindow, LetsGoOfAReaderThatDisappearsAndConnectsWhenItIsBack)
{
    {
        PseudoTerminal reader;
        PortName = reader.DevicePath();
        Toggle();
        ASSERT_TRUE(PortOpen);
        reader.Vanish();
        EXPECT_TRUE(QTest::qWaitFor([] { return !PortOpen; }, 2000));
    }
    EXPECT_SEEN(Look(), "Połącz", "Połącz", true, "Rozłączono");

    PseudoTerminal pluggedBackIn;
    PortName = pluggedBackIn.DevicePath();
    Toggle();
    EXPECT_SEEN(Look(), "Rozłącz", "Rozłącz", false, "Połączono");
    pluggedBackIn.Send({1, 2, 3, 4, 5});
    EXPECT_TRUE(CodeShows("01 02 03 04 05 "));
}

TEST_F(MainWindow, KoniecClosesTheWindowEvenWhileConnected)
{
    PseudoTerminal reader;
    PortName = reader.DevicePath();
    window->show();
    Toggle();
    ASSERT_TRUE(PortOpen);

    window->Koniec1->trigger();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, ReadsTheRememberedPortAtCreation)
{
    PortName = "/dev/ttyACM3";
    SaveSettings(SettingsFilePath());
    PortName = "COM4";

    TForm1 restarted;
    EXPECT_EQ(PortName, "/dev/ttyACM3");
    EXPECT_EQ(restarted.StatusBar1->PanelText(0), "/dev/ttyACM3");
    std::filesystem::remove(SettingsFilePath());
}

}  // namespace
