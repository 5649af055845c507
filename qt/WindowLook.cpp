#include "qt/WindowLook.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           screen->availableGeometry()));
}

QFont WithGenericFallback(QFont font, QFont::StyleHint hint)
{
    font.setStyleHint(hint);
    return font;
}

namespace {

QFont Face(const QString& family, int pointSize, QFont::StyleHint hint)
{
    QFont font;
    font.setFamilies({family});
    font.setPointSize(pointSize);
    return WithGenericFallback(font, hint);
}

}  // namespace

QFont MainWindowFont() { return Face(QStringLiteral("MS Sans Serif"), 8, QFont::SansSerif); }

QFont CardCodeFont() { return Face(QStringLiteral("Lucida Console"), 18, QFont::TypeWriter); }
