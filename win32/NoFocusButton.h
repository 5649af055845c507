#pragma once

// A push button that takes no keyboard focus, even when clicked: the focus stays where the user
// left it (the card-code field), so that keys typed next never land on the button.

#include <windows.h>

// Makes `button` (a BUTTON control) one that takes no focus; it still clicks as before.
void KeepFocusOffButton(HWND button);
