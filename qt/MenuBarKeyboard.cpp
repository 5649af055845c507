/*
 * Gives the menu bar an F10 shortcut that looks up the first menu at each press and does nothing
 * while there is none.
 */
#include "qt/MenuBarKeyboard.h"

#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>

void OpenFirstMenuOnF10(QMenuBar& menuBar)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F10), &menuBar);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &menuBar, [&menuBar] {
        const QList<QAction*> menus = menuBar.actions();
        if (!menus.isEmpty())
            menuBar.setActiveAction(menus.first());
    });
}
