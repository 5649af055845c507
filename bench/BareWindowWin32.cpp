// The Windows reference for start-up, memory, size and idle CPU: the least a plain Win32 window of
// the program's client size with a menu bar costs, built by the same compiler with the same flags
// into one static executable, with nothing else in it.
//
//     bench-bare-window-win32.exe [--wait-port COM5]
//
// With --wait-port it also keeps a wait for the port's events (WaitCommEvent) pending, as the
// program does while connected, and its message loop waits on that wait's end: the reference for
// what waiting on a port costs by itself (under Wine, whatever Wine's emulation of the wait does in
// the process). Bytes that come are read and the wait started again; a wait that ends with nothing
// to tell is not started again.

#include <windows.h>

#include <string>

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

// The port's pending wait, when there is one.
struct PortWait {
    HANDLE port = INVALID_HANDLE_VALUE;
    HANDLE ended = nullptr;
    OVERLAPPED overlapped{};
    DWORD events = 0;
    bool pending = false;

    bool Open(const wchar_t* name)
    {
        const std::wstring path = std::wstring(L"\\\\.\\") + name;
        port = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
        ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        overlapped.hEvent = ended;
        return port != INVALID_HANDLE_VALUE && ended && SetCommMask(port, EV_RXCHAR | EV_ERR | EV_BREAK);
    }

    void Start()
    {
        ResetEvent(ended);
        events = 0;
        pending = !WaitCommEvent(port, &events, &overlapped) && GetLastError() == ERROR_IO_PENDING;
    }

    // The wait has ended: takes what came and waits again, unless it ended with nothing to tell.
    void Ended()
    {
        DWORD ignored = 0;
        pending = false;
        if (!GetOverlappedResult(port, &overlapped, &ignored, FALSE) || events == 0) {
            ResetEvent(ended);
            return;
        }
        DWORD errors = 0;
        COMSTAT status{};
        if (ClearCommError(port, &errors, &status) && status.cbInQue > 0) {
            char buffer[256];
            OVERLAPPED reading{};
            DWORD got = 0;
            const DWORD wanted = status.cbInQue < sizeof buffer ? status.cbInQue : DWORD{sizeof buffer};
            if (!ReadFile(port, buffer, wanted, &got, &reading) && GetLastError() == ERROR_IO_PENDING)
                GetOverlappedResult(port, &reading, &got, TRUE);
        }
        Start();
    }
};

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    // Read by hand: CommandLineToArgvW would load shell32, which the reference must not weigh.
    PortWait wait;
    // The arguments may come quoted (bench-window-probe quotes each).
    const std::wstring commandLine = GetCommandLineW();
    const std::wstring option = L"--wait-port";
    if (const auto at = commandLine.find(option); at != std::wstring::npos) {
        const auto from = commandLine.find_first_not_of(L"\" ", at + option.size());
        const auto to = commandLine.find_first_of(L"\" ", from);
        if (from == std::wstring::npos || !wait.Open(commandLine.substr(from, to - from).c_str()))
            return 2;
        wait.Start();
    }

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

    MSG message{};
    for (;;) {
        const DWORD count = wait.pending ? 1 : 0;
        const DWORD woken = MsgWaitForMultipleObjectsEx(count, &wait.ended, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (count == 1 && woken == WAIT_OBJECT_0) {
            wait.Ended();
            continue;
        }
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return static_cast<int>(message.wParam);
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}
