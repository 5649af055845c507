#pragma once

#include <QFont>

class QWidget;

// How a window laid out in a .ui file is placed and lettered on this system.

// Places a window in the middle of the screen it is on.
void CentreOnScreen(QWidget& window);

// The font with a generic fallback: fonts named in the .ui files, such as "MS Sans Serif" or
// "Lucida Console", rarely exist on Linux, and without the hint a monospaced face can be replaced
// by a proportional one.
QFont WithGenericFallback(QFont font, QFont::StyleHint hint);
