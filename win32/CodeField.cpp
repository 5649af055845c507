#include "win32/CodeField.h"

#include <commctrl.h>

namespace {

LRESULT CALLBACK WithoutCaret(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_SETFOCUS: {
        // The field makes its caret as it takes the focus; it goes again at once. Selecting, with
        // the mouse or Shift and the arrow keys, works on without it.
        const LRESULT result = ::DefSubclassProc(edit, message, wParam, lParam);
        ::DestroyCaret();
        return result;
    }
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(edit, WithoutCaret, 0);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

void ShowNoCaretIn(HWND edit) { ::SetWindowSubclass(edit, WithoutCaret, 0, 0); }
