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
