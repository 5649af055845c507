#include "qt/WindowLook.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <utility>

void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           screen->availableGeometry()));
}

namespace {

// The face named `family` with its generic kind where the system has it; otherwise `instead`, the
// desktop's own face of that kind. Either at `pointSize`.
QFont Face(const QString& family, QFont::StyleHint kind, QFont instead, int pointSize)
{
    QFont font = std::move(instead);
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
        font = QFont(family);
        font.setStyleHint(kind);
    }
    font.setPointSize(pointSize);
    return font;
}

}  // namespace

QFont MainWindowFont()
{
    return Face(QStringLiteral("MS Sans Serif"), QFont::SansSerif, QApplication::font(), 8);
}

QFont CardCodeFont()
{
    return Face(QStringLiteral("Lucida Console"), QFont::TypeWriter,
                QFontDatabase::systemFont(QFontDatabase::FixedFont), 18);
}
