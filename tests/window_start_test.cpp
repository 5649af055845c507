// What making the main window does before it shows, beyond what it shows: each widget is lettered
// in its face from the start, no image plugin is loaded, and the settings dialog waits until it is
// opened.

#include "qt/DesktopLook.h"
#include "qt/MainWindow.h"
#include "qt/PortSettingsDialog.h"
#include "qt/WindowLook.h"
#include "support/Files.h"
#include "support/QtPrinting.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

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

// The image-format plugins (SVG, JPEG, GIF, ...) mapped into this process, by their file names.
QStringList LoadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read /proc/self/maps");
    const QByteArray folder = "/imageformats/";
    QStringList plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf(folder);
        if (at < 0)
            continue;
        const QString name = QString::fromLocal8Bit(line.mid(at + folder.size()));
        if (!plugins.contains(name))
            plugins << name;
    }
    return plugins;
}

// The windows as the program makes them, on the desktop it fits them to.
class WindowStart : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FitToDesktop(*qApp); }

    TempFolder folder{"window_start_test"};
};

// Qt's image reader, asked for one of Qt's own PNG files by its name, first loads every image-format
// plugin on the system with the libraries each needs. A menu bar asks its style for an icon as it is
// made, which did that before the window first showed.
TEST_F(WindowStart, MakingAndShowingTheWindowLoadsNoImagePlugin)
{
    ASSERT_TRUE(LoadedImagePlugins().isEmpty())
        << "before the window: " << LoadedImagePlugins().join(", ").toStdString();
    {
        MainWindow window(folder.Path() / "vorlin-desktop.ini");
        window.show();
        EXPECT_TRUE(LoadedImagePlugins().isEmpty()) << LoadedImagePlugins().join(", ").toStdString();
    }
    // Seen when they are there: asking which formats can be read loads them all.
    QImageReader::supportedImageFormats();
    EXPECT_FALSE(LoadedImagePlugins().isEmpty()) << "no image plugin to be seen on this system";
}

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
