// The "Konfiguracja" dialog, opened from the main window as the user opens it.

#include "qt/MainWindow.h"
#include "qt/PortSettingsDialog.h"
#include "desk/Settings.h"
#include "serial/SerialPortListPosix.h"
#include "support/FakeSerialTree.h"
#include "support/Files.h"
#include "support/QtPrinting.h"
#include "support/ResultChecks.h"
#include "support/Widgets.h"
#include "qt/PanelStatusBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Drives the port dialog through the main window's menu action and checks what it lists, what OK
// and Cancel leave in the settings file, and what the desk and the status bar then say. Start
// builds a window on the test's own settings file and makes the dialog list ports from a fake
// device tree. UseDialog opens the dialog and runs the test's steps while it is up, so checks
// after it see the state once it has closed. Restarts are played by building another MainWindow on
// the same file.
class SettingsDialog : public ::testing::Test {
protected:
    // The ports are registered before the window exists, so that even the first opening of the
    // dialog finds them. No settings file is written, which leaves the tests that don't call Start
    // themselves with the default name.
    void SetUp() override
    {
        for (const char* port : {"ttyS0", "ttyUSB0", "ttyACM0"})
            tree.AddPort(port);
        Start();
    }

    // A window started anew beside the test's settings file, as with `port` remembered in it.
    void Start(const std::string& port = {})
    {
        // The old window goes before the file is written and the new one reads it. From here until
        // it is set again below, dialog points to a destroyed object.
        window.reset();
        if (!port.empty()) {
            ASSERT_TRUE(Succeeded(SaveSettings(settingsFile, port)));
        }
        window = std::make_unique<MainWindow>(settingsFile);
        dialog = &window->settingsDialog();
        // The folders are read each time the dialog asks, not now, so ports and lasting names
        // added after Start are still found.
        dialog->listPortsWith([this] { return ListPortsToOffer(ports, byId); });
    }

    // Opens the dialog through the menu and lets `user` act while it is up; returns once it closed.
    void UseDialog(std::function<void()> user)
    {
        // Triggering the action doesn't return until the dialog closes, so the steps are queued
        // first and run from the dialog's own event loop. The flag shows that they ran before
        // trigger returned; it would stay false if the action opened nothing or did not wait.
        bool acted = false;
        QTimer::singleShot(0, [&] {
            user();
            acted = true;
            // Steps that forget to close the dialog would leave the test waiting in its event loop
            // for good, so it is reported as a failure and closed here.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog->reject();
            }
        });
        Child<QAction>(*window, "settingsAction")->trigger();
        EXPECT_TRUE(acted);
    }

    static void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

    QStringList Listed()
    {
        QStringList items;
        for (int i = 0; i < Child<QComboBox>(*dialog, "portCombo")->count(); ++i)
            items << Child<QComboBox>(*dialog, "portCombo")->itemText(i);
        return items;
    }

    // Clears the field with a key press before typing, because typing an empty text sends no keys:
    // Type("") thus leaves the field empty instead of leaving the old name there.
    void Type(const QString& text)
    {
        Child<QComboBox>(*dialog, "portCombo")->lineEdit()->selectAll();
        QTest::keyClick(Child<QComboBox>(*dialog, "portCombo")->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(Child<QComboBox>(*dialog, "portCombo")->lineEdit(), text);
    }

    std::string SettingsFile() const { return ReadBytes(settingsFile); }

    std::vector<std::string> RegisteredPorts() const { return tree.PortsInListingOrder(); }

    // Lasting udev names, as relative links into a stand-in for /dev.
    void MakeFakeLastingNames(std::initializer_list<std::pair<std::string, std::string>> links)
    {
        for (const auto& [name, device] : links) {
            // The node is made before the link, so that the lasting name leads to something when
            // the dialog lists it.
            tree.AddDeviceNode(device);
            tree.AddLastingName(name, "../../" + device);
        }
    }

    QStringList ToolTips()
    {
        QStringList tips;
        for (int i = 0; i < Child<QComboBox>(*dialog, "portCombo")->count(); ++i)
            tips << Child<QComboBox>(*dialog, "portCombo")->itemData(i, Qt::ToolTipRole).toString();
        return tips;
    }

    // The order of the members matters: the settings path is built from the folder, and the two
    // port paths from the tree. The window comes after them all and is therefore destroyed first,
    // while the files and folders it uses are still there.
    TempFolder folder{"settings_dialog_test"};
    const fs::path settingsFile = folder.Path() / "vorlin-desktop.ini";
    FakeSerialTree tree{"dialog"};
    const fs::path ports = tree.TtyClass();
    const fs::path byId = tree.ById();

    std::unique_ptr<MainWindow> window;
    // Belongs to the window and is valid just as long as it; Start sets it anew.
    PortSettingsDialog* dialog = nullptr;
};

TEST_F(SettingsDialog, IsASmallFixedDialogWithoutTitleBarButtons)
{
    EXPECT_EQ(dialog->windowTitle(), "Konfiguracja");
    // Equal minimum and maximum sizes are what make the dialog impossible to resize.
    EXPECT_EQ(dialog->minimumSize(), QSize(129, 97));
    EXPECT_EQ(dialog->maximumSize(), QSize(129, 97));
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(Child<QComboBox>(*dialog, "portCombo")->isEditable());
    EXPECT_EQ(Child<QGroupBox>(*dialog, "deviceGroup")->title(), "Urządzenie:");
    // "Port:", with Alt+P for the port field, as on Windows.
    EXPECT_EQ(Child<QLabel>(*dialog, "portLabel")->text(), "&Port:");
    // The ampersand alone only underlines the letter; the buddy is what sends Alt+P to the port
    // field.
    EXPECT_EQ(Child<QLabel>(*dialog, "portLabel")->buddy(), Child<QComboBox>(*dialog, "portCombo"));
    EXPECT_EQ(Child<QPushButton>(*dialog, "okButton")->text(), "OK");
    EXPECT_EQ(Child<QPushButton>(*dialog, "cancelButton")->text(), "Anuluj");
    EXPECT_FALSE(dialog->isVisible()) << "created hidden";
}

TEST_F(SettingsDialog, OffersTheRegisteredPortsUnderTheCurrentNameEveryTime)
{
    // A name outside the list shows that the current text stands on its own: it must appear in the
    // field without being added to the entries.
    Start("/dev/ttyUSB7");  // not among the registered ports
    QStringList expected;
    for (const std::string& port : RegisteredPorts())
        expected << QString::fromStdString(port);

    // The second opening would show entries listed twice if the list were added to instead of
    // filled afresh.
    for (int show = 1; show <= 2; ++show) {
        UseDialog([&] {
            EXPECT_EQ(Child<QComboBox>(*dialog, "portCombo")->currentText(), "/dev/ttyUSB7") << "show " << show;
            EXPECT_EQ(Listed(), expected) << "show " << show;
            Click(Child<QPushButton>(*dialog, "cancelButton"));
        });
    }
}

TEST_F(SettingsDialog, OffersLastingNamesAfterTheKernelNamesAndSaysWhichDeviceEachIsNow)
{
    const std::string ftdi = "usb-FTDI_FT232R_USB_UART_A10K3XYZ-if00-port0";
    const std::string arduino = "usb-Arduino__www.arduino.cc__0043_5573-if00";
    // Given in the opposite order to the one expected below, where the Arduino name precedes the
    // FTDI one, so the listing has to sort them itself.
    MakeFakeLastingNames({{ftdi, "ttyUSB0"}, {arduino, "ttyACM0"}});
    const QString ftdiPath = QString::fromStdString((byId / ftdi).string());
    const QString arduinoPath = QString::fromStdString((byId / arduino).string());

    QStringList expected;
    for (const std::string& port : RegisteredPorts())
        expected << QString::fromStdString(port);
    // Copied before the lasting names are added: a kernel name's tooltip is just the name, while a
    // lasting name's also tells the device it leads to.
    QStringList expectedTips = expected;
    expected << arduinoPath << ftdiPath;
    expectedTips << arduinoPath + " → /dev/ttyACM0" << ftdiPath + " → /dev/ttyUSB0";

    UseDialog([&] {
        EXPECT_EQ(Listed(), expected);
        EXPECT_EQ(ToolTips(), expectedTips);
        Child<QComboBox>(*dialog, "portCombo")->setCurrentIndex(int(expected.indexOf(ftdiPath)));
        Click(Child<QPushButton>(*dialog, "okButton"));
    });
    EXPECT_EQ(window->desk().PortName(), ftdiPath.toStdString()) << "the lasting name is what is remembered";
}

TEST_F(SettingsDialog, TheDropDownListIsAsWideAsItsLongestEntryWhileTheBoxKeepsItsSize)
{
    const std::string longName = "usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_8e3f1b-if00-port0";
    MakeFakeLastingNames({{longName, "ttyUSB0"}});
    const QString longPath = QString::fromStdString((byId / longName).string());

    UseDialog([&] {
        QComboBox* box = Child<QComboBox>(*dialog, "portCombo");
        ASSERT_TRUE(Listed().contains(longPath));
        // The list is measured while open, since its width matters only as the user sees it.
        box->showPopup();
        QAbstractItemView* list = box->view();
        EXPECT_TRUE(list->isVisible());
        // The viewport is measured and not the list, whose frame and scroll bar would count as
        // room that the text doesn't have.
        EXPECT_GE(list->viewport()->width(), list->fontMetrics().horizontalAdvance(longPath))
            << "the longest entry fits whole";
        EXPECT_EQ(box->width(), 78);
        EXPECT_EQ(dialog->size(), QSize(129, 97));
        box->hidePopup();
        Click(Child<QPushButton>(*dialog, "cancelButton"));
    });
}

TEST_F(SettingsDialog, TypingReplacesTheRememberedNameEachTimeTheDialogOpens)
{
    Start("/dev/ttyS0");
    for (const char* typed : {"/dev/ttyUSB0", "/dev/ttyACM0"}) {
        UseDialog([&] {
            // Typed with no clearing first, unlike in Type: this passes only if the dialog opens
            // with the old name selected, so that the first key replaces it. The second round
            // proves it again for a name taken in the first.
            QTest::keyClicks(Child<QComboBox>(*dialog, "portCombo")->lineEdit(), typed);
            EXPECT_EQ(Child<QComboBox>(*dialog, "portCombo")->currentText(), typed);
            Click(Child<QPushButton>(*dialog, "okButton"));
        });
        EXPECT_EQ(window->desk().PortName(), typed);
    }
}

TEST_F(SettingsDialog, OkMakesTheTypedOrPickedNameTheRememberedPort)
{
    UseDialog([this] {
        Type("/dev/ttyUSB5");
        Click(Child<QPushButton>(*dialog, "okButton"));
    });
    EXPECT_EQ(window->desk().PortName(), "/dev/ttyUSB5");
    EXPECT_EQ(SettingsFile(), "[CONFIG]\nCOMPORT=/dev/ttyUSB5\n");
    EXPECT_EQ(Child<PanelStatusBar>(*window, "statusBar")->panelText(0), "/dev/ttyUSB5");

    UseDialog([this] {
        // Kernel names lead the list in listing order, so entry 1 is the port that
        // RegisteredPorts() has at 1.
        Child<QComboBox>(*dialog, "portCombo")->setCurrentIndex(1);
        Click(Child<QPushButton>(*dialog, "okButton"));
    });
    EXPECT_EQ(window->desk().PortName(), RegisteredPorts().at(1));

    // Read back as at the next start.
    MainWindow restarted(settingsFile);
    EXPECT_EQ(restarted.desk().PortName(), RegisteredPorts().at(1));
    EXPECT_EQ(Child<PanelStatusBar>(restarted, "statusBar")->panelText(0).toStdString(), RegisteredPorts().at(1));
}

TEST_F(SettingsDialog, OkWithNoNameRemembersNoName)
{
    UseDialog([this] {
        Type("");
        Click(Child<QPushButton>(*dialog, "okButton"));
    });
    EXPECT_EQ(window->desk().PortName(), "");
    // The key stays in the file with an empty value, which is different from a file without a
    // name: the window keeps the empty name and does not fall back to the default.
    EXPECT_EQ(SettingsFile(), "[CONFIG]\nCOMPORT=\n");
    EXPECT_EQ(Child<PanelStatusBar>(*window, "statusBar")->panelText(0), "");

    // Connecting with no name must fail like any port that can't be opened, with the message in
    // the second panel.
    Click(Child<QPushButton>(*window, "connectButton"));
    EXPECT_EQ(Child<PanelStatusBar>(*window, "statusBar")->panelText(1), "Nie można otworzyć portu !");
}

TEST_F(SettingsDialog, EnterConfirmsWithoutAddingToTheList)
{
    UseDialog([this] {
        Type("/dev/ttyS9");
        QTest::keyClick(Child<QComboBox>(*dialog, "portCombo")->lineEdit(), Qt::Key_Return);
        // An editable combo box adds the typed text to its entries on Enter unless told otherwise,
        // so the list is looked at right after the key.
        EXPECT_FALSE(Listed().contains("/dev/ttyS9"));
        // Closing may take another turn of the event loop, so it gets up to a second before
        // UseDialog would call the dialog still open.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog->isVisible(); }, 1000)) << "Enter confirms";
    });
    EXPECT_EQ(window->desk().PortName(), "/dev/ttyS9");
}

TEST_F(SettingsDialog, AnulujChangesNothing)
{
    UseDialog([this] {
        Type("/dev/ttyUSB3");
        Click(Child<QPushButton>(*dialog, "cancelButton"));
    });
    // COM4 is the name used when there is no settings file; Cancel must not even create one.
    EXPECT_EQ(window->desk().PortName(), "COM4");
    EXPECT_FALSE(fs::exists(settingsFile));
    EXPECT_EQ(Child<PanelStatusBar>(*window, "statusBar")->panelText(0), "COM4");

    UseDialog([this] {
        // The typed name is gone at the next opening too: the field starts from the remembered
        // name, not from what was left in it.
        EXPECT_EQ(Child<QComboBox>(*dialog, "portCombo")->currentText(), "COM4");
        Click(Child<QPushButton>(*dialog, "cancelButton"));
    });
}

TEST_F(SettingsDialog, KeepsItsListWhenThePortsCannotBeListed)
{
    // This opening fills the list. Without it, and without the check that it isn't empty,
    // comparing the lists below could pass on two empty ones.
    UseDialog([this] { Click(Child<QPushButton>(*dialog, "cancelButton")); });
    const QStringList listedBefore = Listed();
    ASSERT_FALSE(listedBefore.isEmpty());

    dialog->listPortsWith([this] { return ListPortsToOffer(ports / "missing", byId); });
    UseDialog([&] {
        EXPECT_EQ(Listed(), listedBefore);
        EXPECT_EQ(Child<QComboBox>(*dialog, "portCombo")->currentText(), "COM4");
        Click(Child<QPushButton>(*dialog, "cancelButton"));
    });
}

TEST_F(SettingsDialog, AFailedSaveIsShownAndTheDialogStaysOpen)
{
    {
        // The stream is a temporary and closes at the end of the statement, so the content is on
        // disk before the file is made read-only.
        std::ofstream(settingsFile) << "[CONFIG]\nCOMPORT=COM1\n";
    }
    fs::permissions(settingsFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    QString shown;
    QString reason;
    // The left panel names the port in use at every moment: the new one from OK on, while the box
    // says why it was not remembered and while the dialog stays open.
    const auto portPanel = [this] { return Child<PanelStatusBar>(*window, "statusBar")->panelText(0); };
    QString panelUnderTheBox;
    UseDialog([&] {
        Type("/dev/ttyUSB2");
        // Queued before OK is clicked, because the click doesn't return while the error box is up;
        // the box's own event loop runs this, and accepting the box lets the click finish.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            reason = box->informativeText();
            // Read before the box is accepted: the new name must already be in the panel at this
            // point, not just after the box has gone.
            panelUnderTheBox = portPanel();
            box->accept();
        });
        Click(Child<QPushButton>(*dialog, "okButton"));
        EXPECT_TRUE(dialog->isVisible()) << "the dialog must stay open under the error";
        EXPECT_EQ(panelUnderTheBox, "/dev/ttyUSB2");
        EXPECT_EQ(portPanel(), "/dev/ttyUSB2") << "while the dialog stays open";
        EXPECT_EQ(Child<PanelStatusBar>(*window, "statusBar")->panelToolTip(0), "/dev/ttyUSB2");
        Click(Child<QPushButton>(*dialog, "cancelButton"));
    });

    EXPECT_EQ(shown, QString::fromStdString("Unable to write to " + settingsFile.string() + "."));
    EXPECT_EQ(reason, "The file is read-only.");
    EXPECT_EQ(SettingsFile(), "[CONFIG]\nCOMPORT=COM1\n");
    // The name is taken before it is saved, and neither the failed save nor Cancel takes it back;
    // only the file keeps the old one.
    EXPECT_EQ(window->desk().PortName(), "/dev/ttyUSB2") << "the new name holds for this run";
    EXPECT_EQ(Child<PanelStatusBar>(*window, "statusBar")->panelText(0), "/dev/ttyUSB2");
    UseDialog([this] {
        EXPECT_EQ(Child<QComboBox>(*dialog, "portCombo")->currentText(), "/dev/ttyUSB2");
        Click(Child<QPushButton>(*dialog, "cancelButton"));
    });

    // The next start goes back to the port in the file.
    MainWindow restarted(settingsFile);
    EXPECT_EQ(restarted.desk().PortName(), "COM1");
}

TEST_F(SettingsDialog, BlanksAroundATypedNameAreDroppedAsTheNextStartWouldDropThem)
{
    UseDialog([this] {
        Type("  /dev/pts/0  ");
        Click(Child<QPushButton>(*dialog, "okButton"));
    });
    // Desk, panel and file must agree on the trimmed name, or this run would use a different port
    // name from the next one.
    EXPECT_EQ(window->desk().PortName(), "/dev/pts/0");
    EXPECT_EQ(Child<PanelStatusBar>(*window, "statusBar")->panelText(0), "/dev/pts/0");
    EXPECT_EQ(SettingsFile(), "[CONFIG]\nCOMPORT=/dev/pts/0\n");
}

// A name that is not UTF-8 (text of another code page) is shown with replacement characters, but
// the file's bytes are what names the port: OK on the name as it was offered keeps them.
TEST_F(SettingsDialog, ANameThatCannotBeShownExactlyIsKeptByteForByteWhenLeftAsItIs)
{
    // The byte BF can only continue a UTF-8 sequence, and after a hyphen there is none to
    // continue, so it is shown as a single replacement character.
    const std::string file = "[CONFIG]\nCOMPORT=/dev/serial/by-id/czytnik-\xbf\n";
    std::ofstream(settingsFile, std::ios::binary) << file;
    // Called without a port, so the file just written is read as it stands and not saved over.
    Start();
    const QString cannotBeShown =
        "Nazwa zawiera bajty, których nie można wyświetlić (nie jest tekstem UTF-8); "
        "pozostawiona bez zmian zostanie zachowana bajt w bajt.";

    UseDialog([&] {
        QComboBox* box = Child<QComboBox>(*dialog, "portCombo");
        EXPECT_EQ(box->currentText(), QString::fromUtf8(u8"/dev/serial/by-id/czytnik-\uFFFD"));
        EXPECT_EQ(box->toolTip(), cannotBeShown);
        Click(Child<QPushButton>(*dialog, "okButton"));
    });
    EXPECT_EQ(window->desk().PortName(), "/dev/serial/by-id/czytnik-\xbf");
    // Had the shown text been saved, the byte BF would have become the three bytes EF BF BD, and
    // the name would no longer lead to the same port.
    EXPECT_EQ(SettingsFile(), file);

    // Offered again, then replaced: the new name is taken as typed, and there is nothing to warn of.
    UseDialog([&] {
        QComboBox* box = Child<QComboBox>(*dialog, "portCombo");
        EXPECT_EQ(box->toolTip(), cannotBeShown);
        Type("/dev/ttyUSB1");
        // The warning goes as soon as the text is changed, before OK: a typed name is saved as
        // typed.
        EXPECT_EQ(box->toolTip(), "");
        Click(Child<QPushButton>(*dialog, "okButton"));
    });
    EXPECT_EQ(window->desk().PortName(), "/dev/ttyUSB1");
    EXPECT_EQ(SettingsFile(), "[CONFIG]\nCOMPORT=/dev/ttyUSB1\n");

    UseDialog([&] {
        EXPECT_EQ(Child<QComboBox>(*dialog, "portCombo")->toolTip(), "") << "a name shown as it is";
        Click(Child<QPushButton>(*dialog, "cancelButton"));
    });
}

// The next start would read the name back cut: OK refuses it, says why, and leaves the dialog open
// with the name for correcting.
TEST_F(SettingsDialog, ANameTooLongToBeReadBackIsRefusedAndTheDialogStaysOpen)
{
    Start("COM1");
    const std::string file = SettingsFile();
    // One more than the 2047 bytes that can be read back; the letter is ASCII, so characters and
    // bytes count the same.
    const QString tooLong(2048, u'x');

    QString shown;
    QString reason;
    UseDialog([&] {
        // Set in one go, not typed, to spare 2048 key presses.
        Child<QComboBox>(*dialog, "portCombo")->lineEdit()->setText(tooLong);
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            reason = box->informativeText();
            box->accept();
        });
        Click(Child<QPushButton>(*dialog, "okButton"));
        EXPECT_TRUE(dialog->isVisible()) << "the dialog must stay open under the error";
        EXPECT_EQ(Child<QComboBox>(*dialog, "portCombo")->currentText(), tooLong);
        Click(Child<QPushButton>(*dialog, "cancelButton"));
    });

    EXPECT_EQ(shown, "Nazwa portu jest za długa.");
    EXPECT_EQ(reason,
              "Z pliku ustawień odczytuje się najwyżej 2047 bajtów nazwy; dłuższa wróciłaby przy "
              "następnym uruchomieniu obcięta.");
    EXPECT_EQ(SettingsFile(), file);
    // Unlike a name that merely failed to be saved, a refused one isn't used for this run either:
    // desk, panel and file all stay at COM1.
    EXPECT_EQ(window->desk().PortName(), "COM1");
    EXPECT_EQ(Child<PanelStatusBar>(*window, "statusBar")->panelText(0), "COM1");
}

// A settings file that is there but cannot be read leaves the window as if there were none; the
// reason goes to standard error and into the port panel's tooltip, for whoever looks.
TEST_F(SettingsDialog, AnUnreadableSettingsFileIsToldOnlyToWhoeverLooks)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string reason;  // empty: the file is read
    };
    const fs::path file = settingsFile;
    // The length is given for the first case because a string made from the literal alone would
    // stop at the NUL: 9 bytes of section line, 13 of port line and the NUL make 23. The last two
    // cases give no reason, as a file without a port name and a missing file are both ordinary.
    const Case cases[] = {
        {"NulBytes", [&] { std::ofstream(file) << std::string("[CONFIG]\nCOMPORT=COM1\n\0", 23); },
         "The file contains NUL bytes and is not a text settings file."},
        {"Folder", [&] { fs::create_directory(file); }, "It is a folder, not a file."},
        {"Readable", [&] { std::ofstream(file) << "[OTHER]\n"; }, ""},
        {"Missing", [] {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, be it a file or a folder; that nothing is there is no
        // error.
        fs::remove_all(file);
        c.make();
        ::testing::internal::CaptureStderr();
        // Built while standard error is captured, since the settings are read, and any complaint
        // made, during construction.
        MainWindow started(settingsFile);
        const std::string told = ::testing::internal::GetCapturedStderr();
        // The name is the same in all four cases, so only standard error and the tooltip tell an
        // unreadable file from one without a name.
        EXPECT_EQ(Child<PanelStatusBar>(started, "statusBar")->panelText(0), "COM4");
        EXPECT_FALSE(started.findChild<QMessageBox*>()) << "nothing pops up";
        if (c.reason.empty()) {
            EXPECT_EQ(told, "");
            EXPECT_FALSE(Child<PanelStatusBar>(started, "statusBar")->panelToolTip(0).contains("Unable to read"));
        } else {
            const std::string line = "Unable to read " + file.string() + ": " + c.reason;
            EXPECT_EQ(told, "vorlin-desktop: " + line + "\n");
            // The tooltip keeps the port name on its first line and puts the reason below it, in
            // the words that went to standard error but without the program's name.
            EXPECT_EQ(Child<PanelStatusBar>(started, "statusBar")->panelToolTip(0).toStdString(), "COM4\n" + line);
        }
    }
    fs::remove_all(file);
}

}  // namespace
