// The program on the desktop: Qt's own texts in Polish and the program's icon on both windows.

#include "qt/DesktopLook.h"
#include "qt/MainWindow.h"
#include "qt/PortSettingsDialog.h"
#include "support/QtPrinting.h"
#include "support/Files.h"
#include "support/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

namespace {

class DesktopLook : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FitToDesktop(*qApp); }

    void SetUp() override
    {
        window = std::make_unique<MainWindow>(folder.Path() / "vorlin-desktop.ini");
        dialog = &window->settingsDialog();
    }

    TempFolder folder{"desktop_look_test"};
    std::unique_ptr<MainWindow> window;
    PortSettingsDialog* dialog = nullptr;
};

TEST_F(DesktopLook, TheCodeFieldsContextMenuReadsInPolish)
{
    const std::unique_ptr<QMenu> menu(Child<QLineEdit>(*window, "cardCodeEdit")->createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section('\t', 0, 0);  // without the shortcut
    // A read-only field offers only what takes its text away; that is all there is to read.
    for (const char* polish : {"S&kopiuj", "Zaznacz wszystko"})
        EXPECT_TRUE(texts.contains(polish)) << polish << " in " << texts.join(" | ").toStdString();
}

TEST_F(DesktopLook, StandardButtonsReadInPolish)
{
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Anuluj");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Tak");
}

// The icon is the card with its red code, not Qt's generic one.
TEST_F(DesktopLook, BothWindowsShowTheProgramsIcon)
{
    for (QWidget* window : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(dialog)}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        const QIcon icon = window->windowIcon();
        ASSERT_FALSE(icon.isNull());
        const QImage drawn = icon.pixmap(QSize(64, 64)).toImage();
        ASSERT_EQ(drawn.size(), QSize(64, 64));
        EXPECT_EQ(drawn.pixelColor(16, 38), QColor("#d01010")) << "the first byte of the code";
        EXPECT_EQ(drawn.pixelColor(32, 22), QColor("#4a4a4a")) << "the card's stripe";
        EXPECT_EQ(drawn.pixelColor(1, 1).alpha(), 0) << "a transparent corner";
    }
}

}  // namespace
