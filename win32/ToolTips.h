#pragma once

// The tools that the windows' tooltips show their texts for.

#include <windows.h>
#include <commctrl.h>

// The whole of `control`, a child of `owner`, whose mouse messages the tooltip takes by itself.
TTTOOLINFOW WholeControlTool(HWND owner, HWND control, const wchar_t* text);

// One panel of a status bar, over the rectangle the status bar gives it now.
TTTOOLINFOW StatusPanelTool(HWND statusBar, int panel, const wchar_t* text);
