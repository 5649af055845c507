#pragma once

class QMenuBar;

// F10 opens the menu bar's first menu, as GNOME, KDE and Windows have it. Qt gives a menu bar no such
// key of its own, and Fusion none for Alt alone, so a menu whose title has no mnemonic would
// otherwise be out of the keyboard's reach. The key works while the menu bar's window is active.
void OpenFirstMenuOnF10(QMenuBar& menuBar);
