// The Windows reference for start-up, memory, size and idle CPU: the least a plain Win32 window of
// the program's client size with a menu bar costs, built by the same compiler with the same flags
// into one static executable, with nothing else in it.

#include <windows.h>

namespace {

constexpr wchar_t WindowClass[] = L"BenchBareWindow";
constexpr wchar_t WindowTitle[] = L"Bench Bare Window";
constexpr int ClientWidth = 264;
constexpr int ClientHeight = 116;
constexpr UINT_PTR QuitItem = 1;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == QuitItem) {
            DestroyWindow(window);
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HMENU MakeMenu()
{
    HMENU file = CreatePopupMenu();
    AppendMenuW(file, MF_STRING, QuitItem, L"&Zakończ");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&Plik");
    return bar;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = WindowClass;
    if (!RegisterClassExW(&windowClass))
        return 1;

    // The client area is what both windows have in common; the frame and menu bar come on top.
    constexpr DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, ClientWidth, ClientHeight};
    AdjustWindowRectEx(&frame, style, TRUE, 0);
    HWND window = CreateWindowExW(0, WindowClass, WindowTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  MakeMenu(), instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
