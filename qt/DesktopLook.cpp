#include "qt/DesktopLook.h"

#include "qt/DesktopStyle.h"
#include "qt/ProgramIconImages.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTranslator>

namespace {

// Every window text of the program is Polish whatever the user's locale, so Qt's own texts are
// Polish too: a window half in Polish and half in the locale's language would read worse than one
// in a single language. Without Debian's qt6-translations-l10n they stay English.
void UsePolishQtTexts(QApplication& application)
{
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

// The icon was drawn from its SVG when the program was built (ProgramIconImages.h): nothing to
// parse or render at start-up, and no image plugin to look up at run time, whose absence would
// leave the generic icon without a word. Only the sizes a title bar and a task switcher use; the
// menu entry has the SVG itself.
QIcon ProgramIcon()
{
    QIcon icon;
    for (const IconImage& image : ProgramIconImages) {
        const int rowBytes = image.size * static_cast<int>(sizeof *image.pixels);
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image.pixels), image.size,
                                                 image.size, rowBytes, QImage::Format_ARGB32_Premultiplied)));
    }
    return icon;
}

}  // namespace

void FitToDesktop(QApplication& application)
{
    UsePolishQtTexts(application);
    QApplication::setStyle(new DesktopStyle);
    QApplication::setWindowIcon(ProgramIcon());
}
