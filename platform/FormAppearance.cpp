#include "platform/FormAppearance.h"

#include <QScreen>
#include <QStyle>
#include <QWidget>

void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    // The window keeps its size and only moves. The available geometry leaves out the space that
    // desktop panels reserve.
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           screen->availableGeometry()));
}

QFont WithFallback(QFont font, QFont::StyleHint hint)
{
    // The hint guides Qt's choice of another family when the font's own is not installed.
    font.setStyleHint(hint);
    return font;
}

void SubstituteFormFonts()
{
    // Substitutions hold for the whole application and are consulted only when the named family is
    // missing, in the order listed.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Noto Sans")});
    QFont::insertSubstitutions(QStringLiteral("Lucida Console"),
                               {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                QStringLiteral("Noto Sans Mono")});
}
