// What making the main window does before it shows, beyond what it shows: each widget is lettered
// in its face from the start, and the settings dialog waits until it is opened.

#include "qt/MainWindow.h"
#include "qt/PortSettingsDialog.h"
#include "qt/WindowLook.h"
#include "support/Files.h"
#include "support/QtPrinting.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Records the font of every widget whose font changes, with the widget's name.
class FontChanges : public QObject {
public:
    FontChanges() { qApp->installEventFilter(this); }
    ~FontChanges() override { qApp->removeEventFilter(this); }
    FontChanges(const FontChanges&) = delete;
    FontChanges& operator=(const FontChanges&) = delete;

    // Those whose font has no generic fallback (no style hint).
    QStringList withoutFallback() const { return withoutFallback_; }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange && watched->isWidgetType()) {
            ++count_;
            const QFont font = static_cast<QWidget*>(watched)->font();
            if (font.styleHint() == QFont::AnyStyle)
                withoutFallback_ << watched->objectName() + QStringLiteral(": ") + font.family();
        }
        return false;
    }

private:
    QStringList withoutFallback_;
    int count_ = 0;
};

class WindowStart : public ::testing::Test {
protected:
    TempFolder folder{"window_start_test"};
};

// The faces named for the window rarely exist on Linux. A widget given one of them without its
// fallback lays out its text in whatever that finds, and again when the fallback comes: each is a
// search through the system's fonts that would cost start-up time and show nothing.
TEST_F(WindowStart, EveryFontTheWindowIsGivenHasItsFallback)
{
    const FontChanges changes;
    const MainWindow window(folder.Path() / "vorlin-desktop.ini");
    EXPECT_GT(changes.count(), 0) << "the fonts are set as the window is made";
    EXPECT_TRUE(changes.withoutFallback().isEmpty()) << changes.withoutFallback().join(", ").toStdString();

    const QFont windowFont = MainWindowFont().resolve(QApplication::font());
    EXPECT_TRUE(window.font() == windowFont)
        << window.font().toString().toStdString() << " / " << windowFont.toString().toStdString();
    const QFont codeFont = CardCodeFont().resolve(windowFont);
    const QFont fieldFont = Child<QLineEdit>(window, "cardCodeEdit")->font();
    EXPECT_TRUE(fieldFont == codeFont)
        << fieldFont.toString().toStdString() << " / " << codeFont.toString().toStdString();
    EXPECT_EQ(window.font().family(), "MS Sans Serif");
    EXPECT_EQ(window.font().pointSize(), 8);
    EXPECT_EQ(window.font().styleHint(), QFont::SansSerif);
    EXPECT_EQ(Child<QLineEdit>(window, "cardCodeEdit")->font().family(), "Lucida Console");
    EXPECT_EQ(Child<QLineEdit>(window, "cardCodeEdit")->font().pointSize(), 18);
    EXPECT_EQ(Child<QLineEdit>(window, "cardCodeEdit")->font().styleHint(), QFont::TypeWriter);
}

// Most runs never open Ustawienia: making the dialog at start-up would lay it out for nothing.
TEST_F(WindowStart, TheSettingsDialogIsMadeWhenFirstWanted)
{
    MainWindow window(folder.Path() / "vorlin-desktop.ini");
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.findChild<PortSettingsDialog*>(), nullptr);

    PortSettingsDialog& dialog = window.settingsDialog();
    EXPECT_EQ(window.findChild<PortSettingsDialog*>(), &dialog);
    EXPECT_EQ(&window.settingsDialog(), &dialog) << "made once";
}

}  // namespace
