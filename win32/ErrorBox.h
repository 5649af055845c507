#pragma once

// The program's standard error box on Windows: the error's message under the program's name, with
// an error icon; an error that says why (a DetailedError) has that shown under the message.

#include <windows.h>

#include <exception>
#include <string>

// The message as the box shows it: a full stop is added when the last character sorts after ".".
std::wstring ErrorBoxText(const std::wstring& message);

// Shows the box, owned by `owner` (which it disables while it is open), and returns when it has
// been closed.
void ShowErrorBox(HWND owner, const std::string& message, const std::string& detail = {});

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
