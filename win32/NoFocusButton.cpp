#include "win32/NoFocusButton.h"

#include <commctrl.h>
#include <windowsx.h>

namespace {

bool CursorOver(HWND button, LPARAM position)
{
    RECT client{};
    ::GetClientRect(button, &client);
    const POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    return ::PtInRect(&client, point) != FALSE;
}

// The button's own press takes the focus first and gives up the click when the focus goes, so the
// press is done here: captured, drawn pushed while the cursor is over it, clicked on release.
LRESULT CALLBACK PressWithoutFocus(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ::SetCapture(button);
        ::SendMessageW(button, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (::GetCapture() == button) {
            ::SendMessageW(button, BM_SETSTATE, CursorOver(button, lParam), 0);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (::GetCapture() == button) {
            const bool clicked = CursorOver(button, lParam);
            ::ReleaseCapture();
            if (clicked)
                ::SendMessageW(::GetParent(button), WM_COMMAND,
                               MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED), reinterpret_cast<LPARAM>(button));
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        ::SendMessageW(button, BM_SETSTATE, FALSE, 0);
        break;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(button, PressWithoutFocus, 0);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(button, message, wParam, lParam);
}

}  // namespace

void KeepFocusOffButton(HWND button) { ::SetWindowSubclass(button, PressWithoutFocus, 0, 0); }
