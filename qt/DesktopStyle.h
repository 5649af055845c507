#pragma once

#include <QProxyStyle>

// The widget style Qt would choose for this desktop (or the one named by -style or
// QT_STYLE_OVERRIDE), with one change: the icon of the button that a menu bar shows when its menus
// do not fit is made when it is first drawn, not when the menu bar is made.
//
// Every QMenuBar asks for that icon as it is made. Qt's styles read it from PNG files in Qt's own
// resources, and Qt's image reader, asked for a file by its suffix, loads every image-format plugin
// on the system (SVG, JPEG, GIF, ICO, and the libraries they need) to ask each whether it reads PNG
// before it uses its own PNG reader. The main window's one menu always fits, so that work only
// delayed the window's showing. (Fusion draws a group box's frame from a PNG of Qt's own too, so
// the plugins are still loaded, at the window's first paint.)
class DesktopStyle : public QProxyStyle {
    Q_OBJECT

public:
    DesktopStyle() = default;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
