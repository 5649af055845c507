#pragma once

#include <windows.h>

#include <string_view>

// Puts `text` on the clipboard as Unicode text, in place of what was there, on behalf of `owner`;
// whether it is there.
bool PutOnClipboard(HWND owner, std::wstring_view text);
