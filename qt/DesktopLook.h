#pragma once

class QApplication;

// Makes the program look at home on the desktop: Qt's own texts (context menus, standard buttons)
// in Polish like the rest of the windows, the desktop's widget style (see DesktopStyle), and the
// program's icon on every window.
void FitToDesktop(QApplication& application);
