// Another program's window for the typing test: a window of class VorlinTypedTextWindow with a
// multi-line EDIT control that takes what is typed, Enter included (as a line break). It puts itself
// in the foreground with the keyboard focus on the field; the test reads the field with WM_GETTEXT
// and ends it with WM_CLOSE.

#include <windows.h>

namespace {

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"VorlinTypedTextWindow";
    if (!::RegisterClassW(&windowClass))
        return 1;
    HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, L"Typed text", WS_OVERLAPPEDWINDOW, 0, 0,
                                    300, 200, nullptr, nullptr, instance, nullptr);
    HWND field = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, 0, 0, 280,
                                   150, window, nullptr, instance, nullptr);
    if (!window || !field)
        return 1;
    // Shown once the field is there: a window is in the foreground as soon as it shows.
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    ::SetFocus(field);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
