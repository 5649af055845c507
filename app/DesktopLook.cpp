#include "app/DesktopLook.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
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

// The icon is drawn here from the embedded SVG rather than through Qt's image plugins, which are
// looked up at run time and, when missing, would leave the generic icon without a word. Only the
// sizes a title bar and a task switcher use: each size is drawn before the window first shows,
// and the large ones cost start-up time (the menu entry has the SVG itself).
QIcon ProgramIcon()
{
    QSvgRenderer drawing(QStringLiteral(":/vorlin-desktop.svg"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        drawing.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

void FitToDesktop(QApplication& application)
{
    UsePolishQtTexts(application);
    QApplication::setWindowIcon(ProgramIcon());
}
