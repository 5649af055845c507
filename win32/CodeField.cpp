/*
 * Two window subclasses for an EDIT control: one takes the caret away whenever the field gets the
 * focus, the other changes copying, double-clicking and the context menu so that a desk's code can
 * be taken whole. What they don't handle goes on through DefSubclassProc. The second keeps only a
 * pointer to the Desk and asks it for its view at each use. The menu sends its standard commands
 * back to the field as messages, so its copy command passes through the same subclass as Ctrl+C.
 */
#include "win32/CodeField.h"

#include "desk/ShownCode.h"
#include "platform/Win32Text.h"
#include "win32/Clipboard.h"

#include <commctrl.h>
#include <windowsx.h>

#include <string>
#include <vector>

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
    // The subclass comes off while the window still exists; the message then goes on to the
    // field's own procedure.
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

namespace {

// The field's standard context menu, as the system makes it for an EDIT: its commands are the
// messages they send the field.
struct StandardItem {
    // Both the menu item's id and the message sent when it is chosen; a null caption marks a
    // separator.
    UINT command;
    const wchar_t* caption;
};
constexpr StandardItem StandardItems[] = {
    {WM_UNDO, L"&Cofnij"}, {0, nullptr},        {WM_CUT, L"Wy&tnij"},   {WM_COPY, L"&Kopiuj"},
    {WM_PASTE, L"&Wklej"}, {WM_CLEAR, L"&Usuń"}, {0, nullptr},          {EM_SETSEL, L"Zaznacz &wszystko"},
};

std::wstring WholeCodeOf(const Desk& desk) { return Widen(WholeCode(desk.View())); }

void ShowMenu(HWND edit, const Desk& desk, LPARAM at)
{
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<DWORD>(::GetWindowTextLengthW(edit));
    const bool readOnly = (::GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) != 0;
    const HMENU menu = ::CreatePopupMenu();
    for (const StandardItem& item : StandardItems) {
        if (item.caption == nullptr) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        bool enabled = false;
        switch (item.command) {
        case WM_UNDO:
            enabled = !readOnly && ::SendMessageW(edit, EM_CANUNDO, 0, 0) != 0;
            break;
        case WM_CUT:
        case WM_CLEAR:
            enabled = !readOnly && start != end;
            break;
        case WM_COPY:
            enabled = start != end;
            break;
        case WM_PASTE:
            enabled = !readOnly && ::IsClipboardFormatAvailable(CF_UNICODETEXT);
            break;
        // Select all, greyed when the selection already runs from 0 to the text's length, as it
        // does in an empty field.
        default:
            enabled = start != 0 || end != length;
            break;
        }
        ::AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), item.command, item.caption);
    }
    // One list serves both the captions and the text copied later, so an id still leads to the
    // item shown if the desk changes while the menu is open.
    const std::vector<CopyChoice> choices = CopyChoices(desk.View());
    if (!choices.empty())
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // Ids count up from 1001: the third choice gets 1003 and comes back below as index 2.
    UINT command = FirstCopyChoiceCommand;
    for (const CopyChoice& choice : choices)
        ::AppendMenuW(menu, MF_STRING, command++, Widen(choice.caption).c_str());

    // From the keyboard (Shift+F10, the menu key) the menu opens over the field.
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (at == -1) {
        RECT field{};
        ::GetClientRect(edit, &field);
        point = {field.left + (field.right - field.left) / 2, field.top + (field.bottom - field.top) / 2};
        ::ClientToScreen(edit, &point);
    }
    ::SetFocus(edit);
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is closed without a
    // choice.
    const UINT chosen = ::TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                                         point.x, point.y, 0, edit, nullptr);
    ::DestroyMenu(menu);
    if (chosen >= FirstCopyChoiceCommand && chosen < FirstCopyChoiceCommand + choices.size())
        PutOnClipboard(edit, Widen(choices[chosen - FirstCopyChoiceCommand].text));
    else if (chosen == EM_SETSEL)
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
    else if (chosen != 0)
        ::SendMessageW(edit, chosen, 0, 0);
}

LRESULT CALLBACK GivingTheWholeCode(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR deskData)
{
    const Desk& desk = *reinterpret_cast<const Desk*>(deskData);
    switch (message) {
    case WM_COPY: {
        // Ctrl+C and the menu's Kopiuj come here.
        DWORD start = 0;
        DWORD end = 0;
        ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // With nothing selected the field itself would copy nothing; a real selection is left to
        // it.
        if (start == end) {
            PutOnClipboard(edit, WholeCodeOf(desk));
            return 0;
        }
        break;
    }
    // Not passed on, or the field would make its own selection. This one ends at the whole code's
    // length, not the field's: a 20-character code selects 0 to 20.
    case WM_LBUTTONDBLCLK:
        ::SetFocus(edit);
        ::SendMessageW(edit, EM_SETSEL, 0, static_cast<LPARAM>(WholeCodeOf(desk).size()));
        return 0;
    case WM_CONTEXTMENU:
        ShowMenu(edit, desk, lParam);
        return 0;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(edit, GivingTheWholeCode, 0);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

}  // namespace

// The desk's address is stored, not a copy. A second call for the same field replaces the desk,
// since procedure and id are the same.
void OfferTheWholeCodeIn(HWND edit, const Desk& desk)
{
    ::SetWindowSubclass(edit, GivingTheWholeCode, 0, reinterpret_cast<DWORD_PTR>(&desk));
}
