#pragma once

// The window procedure of a window that an object of ours stands behind: the object comes with
// CreateWindowExW's last argument, is kept in the window's user data, and answers every message
// from then on through its Respond(); until then, and after the window is gone, the system's
// defaults answer.

#include <windows.h>

template <typename Window>
LRESULT CALLBACK ProcedureOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* created = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    }
    auto* object = reinterpret_cast<Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (object == nullptr)
        return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return object->Respond(window, message, wParam, lParam);
}
