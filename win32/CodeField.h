#pragma once

// The card-code field: a read-only EDIT whose text can still be selected and copied (Ctrl+C, the
// context menu), without a blinking insertion caret. Nothing can be inserted, so the caret would
// only say what is not so, and its blinking would wake the program several times a second all day.

#include <windows.h>

// Makes `edit` (a read-only EDIT control) one that shows no caret when it has the focus.
void ShowNoCaretIn(HWND edit);
