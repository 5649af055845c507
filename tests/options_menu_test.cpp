// The main window's "Opcje" menu, drawn offscreen: each item checked as the settings file and the
// session say, each change in use at once and remembered, typing offered only where it can work.

#include "qt/MainWindow.h"
#include "desk/Options.h"
#include "support/FakeSession.h"
#include "support/Files.h"
#include "support/Widgets.h"
#include "qt/PanelStatusBar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the menu of a real MainWindow through its named actions and checks the results in the
// check marks, the window flags, the settings file and the shared session state. Start builds the
// window from the file and hands it the session, so a test fills both in beforehand. A second
// Start stands for a restart of the program, with the file carrying the choices over. Pick acts on
// whichever window Start built last.
class OptionsMenuTest : public ::testing::Test {
protected:
    // A window started beside `content` as its settings file, with the test's session.
    void Start(const std::string& content = {})
    {
        // The old window goes first, so it can neither write over the new content nor run beside
        // its successor.
        window.reset();
        // Empty content leaves the file as it is, which lets a second Start() read what the first
        // window saved. The temporary stream closes at the end of the statement, before the window
        // reads the file.
        if (!content.empty())
            std::ofstream(settingsFile, std::ios::trunc) << content;
        window = std::make_unique<MainWindow>(settingsFile);
        window->useSession(FakeSession(session));
    }

    // The action goes away with its window, so look it up again after each Start.
    QAction* Item(const char* name) const { return Child<QAction>(*window, name); }

    // The user opens the menu and picks the item.
    void Pick(const char* name) const
    {
        auto* menu = Child<QMenu>(*window, "optionsMenu");
        // Nothing pops the menu up here, so the signal is sent by hand; the window brings its
        // check marks up to date on it.
        emit menu->aboutToShow();
        Item(name)->trigger();
    }

    // Order matters: settingsFile is built from folder, and window, declared last, is destroyed
    // while the session and folder still exist.
    TempFolder folder{"options_menu_test"};
    const std::filesystem::path settingsFile = folder.Path() / "vorlin-desktop.ini";
    FakeSessionState session;
    std::unique_ptr<MainWindow> window;
};

TEST_F(OptionsMenuTest, StandsBesidePlikWithItsItemsAndTheWindowKeepsItsSize)
{
    Start();
    window->show();
    const QList<QAction*> bar = Child<QMenuBar>(*window, "mainMenu")->actions();
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0]->text(), "Plik");
    EXPECT_EQ(bar[1]->text(), "Opcje");
    QStringList items;
    for (const QAction* action : Child<QMenu>(*window, "optionsMenu")->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{"Łącz przy starcie", "Zawsze na wierzchu", "Wpisuj kod w aktywnym oknie",
                                  "Zapisuj odczyty", "-", "Uruchamiaj z systemem"}));
    QStringList typing;
    for (const QAction* action : Child<QMenu>(*window, "typeCodeMenu")->actions())
        typing << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // All three samples are one card: 04A13C7F22 without its first byte is A13C7F22, or 2705096482
    // in decimal; its byte 3C gives 060 and its last two, 7F22, give 32546.
    EXPECT_EQ(typing, (QStringList{"Nie wpisuj", "Szesnastkowo (04A13C7F22)", "Dziesiętnie (2705096482)",
                                   "26 bitów (060,32546)", "-", "Enter po kodzie"}));
    for (const char* name : {"connectAtStartAction", "alwaysOnTopAction", "logReadsAction", "startWithSystemAction",
                             "typeEnterAction", "type_hex_Action"})
        EXPECT_FALSE(Item(name)->isChecked()) << name << ": each off until turned on";
    EXPECT_TRUE(Item("typeNothingAction")->isChecked());
    EXPECT_EQ(window->width(), 264);
    // The menu bar's height varies with font and style, so it is taken off before comparing.
    EXPECT_EQ(window->height() - Child<QMenuBar>(*window, "mainMenu")->height(), 116);
}

TEST_F(OptionsMenuTest, EachChangeIsRememberedAndCheckedAtTheNextStart)
{
    Start("[CONFIG]\nCOMPORT=/dev/null-reader\n");
    for (const char* name : {"connectAtStartAction", "type_w26_Action", "typeEnterAction", "logReadsAction"})
        Pick(name);
    // Read while the window is still open, so a choice saved only on closing would fail here.
    const Result<DeskOptions> saved = LoadOptions(settingsFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (DeskOptions{.connectAtStart = true, .typeCode = CodeForm::Facility26, .typeEnter = true,
                                   .logReads = true}));
    Start();
    for (const char* name : {"connectAtStartAction", "type_w26_Action", "typeEnterAction", "logReadsAction"})
        EXPECT_TRUE(Item(name)->isChecked()) << name;
    EXPECT_FALSE(Item("typeNothingAction")->isChecked());
    EXPECT_NE(Child<PanelStatusBar>(*window, "statusBar")->panelToolTip(1).indexOf("wpisywany"), -1)
        << "the status panel says typing is on";

    Pick("typeNothingAction");
    EXPECT_FALSE(LoadOptions(settingsFile)->typeCode);
}

TEST_F(OptionsMenuTest, AlwaysOnTopAsksTheWindowManagerToKeepTheWindowAbove)
{
    Start();
    window->show();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    Pick("alwaysOnTopAction");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a visible window when its flags change, so it has to be shown again.
    EXPECT_TRUE(window->isVisible()) << "shown again after the change of hint";
    Start("[CONFIG]\nONTOP=1\n");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "from the start";
    Pick("alwaysOnTopAction");
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(OptionsMenuTest, TypingIsNotOfferedWhereItCannotWorkAndTheItemSaysWhy)
{
    session.whyCannotType = "W sesji Wayland program nie może pisać w oknach innych programów.";
    // The saved choice asks for typing, yet the status panel must not claim it is on.
    Start("[CONFIG]\nTYPECODE=hex\n");
    const QAction* typing = Item("typeCodeAction");
    EXPECT_FALSE(typing->isEnabled());
    EXPECT_EQ(typing->toolTip().toStdString(), session.whyCannotType);
    EXPECT_EQ(Child<PanelStatusBar>(*window, "statusBar")->panelToolTip(1).indexOf("wpisywany"), -1);
}

TEST_F(OptionsMenuTest, StartWithTheSessionIsTheSystemsAndNotTheSettingsFiles)
{
    Start("[CONFIG]\nCOMPORT=COM4\n");
    const std::string before = ReadBytes(settingsFile);
    Pick("startWithSystemAction");
    EXPECT_TRUE(session.startsWithSystem);
    EXPECT_TRUE(Item("startWithSystemAction")->isChecked());
    // Removed by other means while the program runs: the menu shows it when it opens.
    session.startsWithSystem = false;
    // Only the signal, not Pick, which would also toggle the item.
    emit Child<QMenu>(*window, "optionsMenu")->aboutToShow();
    EXPECT_FALSE(Item("startWithSystemAction")->isChecked());
    EXPECT_EQ(ReadBytes(settingsFile), before);
}

}  // namespace
