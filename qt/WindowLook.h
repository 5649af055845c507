#pragma once

#include <QFont>

class QWidget;

// How a window laid out in a .ui file is placed and lettered on this system.

// Places a window in the middle of the screen it is on.
void CentreOnScreen(QWidget& window);

// The windows' faces, those of the Windows program where this system has them: the windows'
// "MS Sans Serif" 8 pt and the card code's "Lucida Console" 18 pt. They rarely exist on Linux,
// where the windows take the desktop's own faces at those sizes: its general face, which Qt's own
// boxes use too, and its fixed-pitch face, in which codes line up under each other. A face the
// system lacks is not named at all: every lookup of it would be a search through all the system's
// fonts for a substitute. They are set in code, before the windows' widgets are made, rather than
// in the .ui files, so that each widget lays out its text in the face it shows.
QFont MainWindowFont();
QFont CardCodeFont();
