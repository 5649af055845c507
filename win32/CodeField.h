#pragma once

// The card-code field: a read-only EDIT whose text can still be selected and copied (Ctrl+C, the
// context menu), without a blinking insertion caret. Nothing can be inserted, so the caret would
// only say what is not so, and its blinking would wake the program several times a second all day.

#include "desk/Desk.h"

#include <windows.h>

// Makes `edit` (a read-only EDIT control) one that shows no caret when it has the focus.
void ShowNoCaretIn(HWND edit);

// Makes `edit`, the field that shows `desk`'s code, give the code away whole without aiming: Ctrl+C
// with nothing selected copies it, a double-click selects it rather than one of its bytes, and the
// context menu offers, after the standard items, the numbers printed on the card. `desk` must
// outlive the field.
void OfferTheWholeCodeIn(HWND edit, const Desk& desk);

// The command ids of the context menu's items beyond the standard ones, the first and the last.
inline constexpr UINT FirstCopyChoiceCommand = 1001;
inline constexpr UINT LastCopyChoiceCommand = 1009;
