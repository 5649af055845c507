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

// The main window's faces, those of the Windows program, each with its generic fallback: the
// window's "MS Sans Serif" 8 pt and the card code's "Lucida Console" 18 pt. They are set in code
// rather than in MainWindow.ui, which cannot name the fallback: a face set there would be looked up
// without it first, each lookup of a missing face a search through every font on the system.
QFont MainWindowFont();
QFont CardCodeFont();
