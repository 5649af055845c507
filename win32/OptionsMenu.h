#pragma once

// The main window's "Opcje" menu: made once, checked as the desk's view says, and each of its
// commands turned into the options as they are to be.

#include "desk/Desk.h"

#include <windows.h>

#include <optional>

// The menu, with its typing submenu; owned by the menu bar it is added to.
HMENU MakeOptionsMenu();

// Checks and enables the items as `view` says.
void ShowOptions(HMENU optionsMenu, const DeskView& view);

// The options after the user picked `command` of the menu, from `options`; nothing when the command
// is not one of the settings file's options.
std::optional<DeskOptions> OptionsAfter(UINT command, DeskOptions options);
