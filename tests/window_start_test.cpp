// What making the main window does before it shows, beyond what it shows: each widget is lettered
// in a face the system has from the start, no image plugin is loaded, and the settings dialog waits
// until it is opened.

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
#include <QFontDatabase>
#include <QImageReader>
#include <QLineEdit>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// A face this system has: one installed, or one of the desktop's own, which every Qt program
// letters its windows in.
bool SystemHas(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive) || family == QApplication::font().family()
           || family == QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// Records every widget whose font changes, and those given a face the system lacks, by name.
class FontChanges : public QObject {
public:
    FontChanges() { qApp->installEventFilter(this); }
    ~FontChanges() override { qApp->removeEventFilter(this); }
    FontChanges(const FontChanges&) = delete;
    FontChanges& operator=(const FontChanges&) = delete;

    QStringList lackingFaces() const { return lackingFaces_; }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange && watched->isWidgetType()) {
            ++count_;
            const QFont font = static_cast<QWidget*>(watched)->font();
            if (!SystemHas(font.family()))
                lackingFaces_ << watched->objectName() + QStringLiteral(": ") + font.family();
        }
        return false;
    }

private:
    QStringList lackingFaces_;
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

// Both windows are lettered in the Windows program's faces where the system has them, and otherwise
// in the desktop's own at the same sizes (as on Linux, where "MS Sans Serif" and "Lucida Console"
// are rarely installed). No widget is ever given a face the system lacks: each lookup of one is a
// search through every font on the system, which costs start-up time and shows nothing.
TEST_F(WindowStart, BothWindowsAreLetteredInFacesTheSystemHas)
{
    const FontChanges changes;
    MainWindow window(folder.Path() / "vorlin-desktop.ini");
    const QFont dialogFont = window.settingsDialog().font();
    EXPECT_GT(changes.count(), 0) << "the fonts are set as the windows are made";
    EXPECT_TRUE(changes.lackingFaces().isEmpty()) << changes.lackingFaces().join(", ").toStdString();

    const QFont windowFont = MainWindowFont().resolve(QApplication::font());
    EXPECT_TRUE(window.font() == windowFont)
        << window.font().toString().toStdString() << " / " << windowFont.toString().toStdString();
    EXPECT_TRUE(dialogFont == windowFont)
        << dialogFont.toString().toStdString() << " / " << windowFont.toString().toStdString();
    const QFont codeFont = CardCodeFont().resolve(windowFont);
    const QFont fieldFont = Child<QLineEdit>(window, "cardCodeEdit")->font();
    EXPECT_TRUE(fieldFont == codeFont)
        << fieldFont.toString().toStdString() << " / " << codeFont.toString().toStdString();

    const bool windowsFace = QFontDatabase::families().contains("MS Sans Serif");
    EXPECT_EQ(window.font().family(), windowsFace ? "MS Sans Serif" : QApplication::font().family());
    EXPECT_EQ(window.font().pointSize(), 8);
    const bool windowsCodeFace = QFontDatabase::families().contains("Lucida Console");
    EXPECT_EQ(fieldFont.family(), windowsCodeFace ? "Lucida Console"
                                                  : QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(fieldFont.pointSize(), 18);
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
