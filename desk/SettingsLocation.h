#pragma once

#include "platform/ConfigHomeVariables.h"
#include "platform/FilePath.h"

// Where the settings file lies, decided by where the program runs from:
//
// - A portable copy (the tarball, `cmake --install` to a folder of its own, the Windows program)
//   keeps it beside itself: the executable's name with its last extension replaced by ".ini"
//   (see ReplaceExtension).
// - An installed program, one whose executable lies in a folder named "bin" (/usr/bin,
//   /usr/local/bin, ~/.local/bin), keeps each user's own: $XDG_CONFIG_HOME/vorlin-desktop/
//   vorlin-desktop.ini, or $HOME/.config/vorlin-desktop/vorlin-desktop.ini when XDG_CONFIG_HOME is
//   unset, empty or not a full path (the XDG Base Directory rules ignore a relative one). Such a
//   folder holds many programs and is seldom the user's to write.
// - A settings file already beside an installed program is still the one it uses, for those who
//   put one there (a port set for every user of the machine; a copy moved into ~/bin).
// - An installed program that learns no full path from either variable (both unset, as on Windows,
//   which has no such rule) uses the file beside itself.
//
// `executable` is the running executable's full path; `fileBeside` says whether anything is at the
// settings file's path beside it.
FilePath SettingsFileFor(const FilePath& executable, bool fileBeside, const ConfigHomeVariables& variables);
