#pragma once

// The program's standard error box on Windows, with an error icon: what the desk says an error
// shows (ErrorBoxContentOf), its detail a paragraph of its own under the message.

#include "platform/Error.h"

#include <windows.h>

// Shows the box, owned by `owner` (which it disables while it is open), and returns when it has
// been closed.
void ShowErrorBox(HWND owner, const Error& error);

// Shows the error being handled; call it from a catch block.
void ShowCurrentError(HWND owner);

// Every event handler runs through here: an error that escapes one is shown in the error box and
// the message loop goes on. It must be caught before it reaches the system's frames, which an
// exception cannot unwind through.
template <typename Handler>
void RunShowingErrors(HWND owner, Handler&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        ShowCurrentError(owner);
    }
}

// What shows the box; tests put a recorder in MessageBoxW's place. Returns the one it replaces.
using MessageBoxFunction = int(WINAPI*)(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
MessageBoxFunction ReplaceMessageBox(MessageBoxFunction showBox) noexcept;
