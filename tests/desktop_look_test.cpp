// The program on the desktop: Qt's own texts in Polish, the desktop's style with its icons, and the
// program's icon on both windows.

#include "qt/DesktopLook.h"
#include "qt/DesktopStyle.h"
#include "qt/MainWindow.h"
#include "qt/PortSettingsDialog.h"
#include "support/QtPrinting.h"
#include "support/Files.h"
#include "support/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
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

// The button a menu bar shows when its menus do not fit has the style's own icon, though the icon is
// made only when the button is drawn: at every size and device pixel ratio it is drawn at.
TEST_F(DesktopLook, AMenuBarsOverflowButtonHasTheStylesIcon)
{
    const auto* style = qobject_cast<const DesktopStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    const QIcon expected = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    ASSERT_FALSE(expected.isNull());
    const QMenuBar menuBar;
    const QIcon icon = Child<QToolButton>(menuBar, "qt_menubar_ext_button")->icon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32})
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << size << " px at " << ratio);
            const QImage drawn = icon.pixmap(QSize(size, size), ratio).toImage();
            const QImage wanted = expected.pixmap(QSize(size, size), ratio).toImage();
            ASSERT_FALSE(drawn.isNull());
            EXPECT_EQ(drawn, wanted);
            EXPECT_EQ(drawn.size(), wanted.size());
            EXPECT_EQ(drawn.devicePixelRatio(), wanted.devicePixelRatio());
        }
    EXPECT_EQ(icon.actualSize(QSize(64, 64)), expected.actualSize(QSize(64, 64)));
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
