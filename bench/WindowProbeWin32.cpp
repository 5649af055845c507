// Starts a Windows program and watches it from outside, for bench/run.sh and
// scripts/screenshot-windows.sh:
//
//     window-probe.exe [--class CLASS] [--title TITLE] [--timeout SECONDS] PROGRAM.exe [ARGUMENTS...]
//
// Starts PROGRAM and waits until a visible top-level window of that process (of the class and with
// the title, when given) exists, then prints
//     window <process id> <milliseconds since the start> <left> <top> <right> <bottom>
// (the window's rectangle in screen coordinates). If the program ends first it prints
// "ended <exit code>", if there is no such window within the timeout (default 30 s) "none", and
// ends with 1. Otherwise it reads commands, one a line:
//     sample              prints "sample <CPU ms, user + kernel> <peak working set bytes>"
//     command ID          sends WM_COMMAND ID to the window as a menu would, prints "done" once the
//                         window has handled it (or "timeout")
//     find CLASS [TITLE]  waits up to 5 s for another visible top-level window of the program (CLASS
//                         "-" for any), prints "window <left> <top> <right> <bottom>" or "none"
//     close               asks the window last found to close (WM_CLOSE), prints "closed" once it is
//                         gone or hidden (or "timeout")
//     watch ID            reads the text of the window's control ID (WM_GETTEXT) every 2 ms from
//                         now on: prints "clock <seconds>" a few times, "watching <text>", then
//                         "text <seconds> <text>" each time it changes (see WatchText)
// and at the end of its input asks the window to close (WM_CLOSE), ends the program if it is still
// there 5 s later, and prints "exit <exit code>".
//
// Under Wine the figures are those of the Linux process: the peak working set is its VmHWM.

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct WindowWanted {
    DWORD processId;
    const wchar_t* className;  // nullptr: any
    const wchar_t* title;      // nullptr: any
    HWND except;
    HWND found;
};

BOOL CALLBACK CheckWindow(HWND window, LPARAM parameter)
{
    auto& wanted = *reinterpret_cast<WindowWanted*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != wanted.processId || window == wanted.except || !IsWindowVisible(window))
        return TRUE;
    wchar_t text[256];
    if (wanted.className
        && (!GetClassNameW(window, text, 256) || std::wcscmp(text, wanted.className) != 0))
        return TRUE;
    if (wanted.title) {
        text[0] = L'\0';
        GetWindowTextW(window, text, 256);
        if (std::wcscmp(text, wanted.title) != 0)
            return TRUE;
    }
    wanted.found = window;
    return FALSE;
}

// Looks for the window every millisecond: the start-up figure resolves that finely. Gives up when
// the program ends.
HWND WaitForWindow(HANDLE process, WindowWanted wanted, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        wanted.found = nullptr;
        EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&wanted));
        if (wanted.found)
            return wanted.found;
        if (GetTickCount64() >= deadline || WaitForSingleObject(process, 1) == WAIT_OBJECT_0)
            return nullptr;
    }
}

// The watch prints from a thread of its own: each answer is printed whole, under this lock.
std::mutex printing;

void Print(const std::string& line)
{
    const std::lock_guard lock(printing);
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

std::string RectangleText(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    char text[64];
    std::snprintf(text, sizeof text, " %ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
    return text;
}

std::wstring Wide(const std::string& text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

unsigned long long FileTimeTicks(const FILETIME& time)
{
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::string Narrow(const std::wstring& wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                           0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                        nullptr);
    return text;
}

// A control's text through WM_GETTEXT, which Wine carries across processes; nothing when the
// window does not answer (gone, or busy for a second).
bool ControlText(HWND control, std::wstring& text)
{
    wchar_t buffer[256] = {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                             1000, &length))
        return false;
    text.assign(buffer, length);
    return true;
}

// The probe's clock, QueryPerformanceCounter, in seconds. Wine takes it from the host's
// CLOCK_MONOTONIC_RAW; bench/run.sh relates it to its own clock through the "clock" lines.
double Seconds()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / frequency;
}

std::string Stamp(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    return text;
}

// Reads the control's text until `stop`. The moment a change is seen is stamped here, as the
// answer that shows it arrives: the change came after the answer before it was sent, so the stamp
// is late by at most one period and one round trip (a look's own time, well under 1 ms on an idle
// machine), and never early. A look every 2 ms wakes the program 500 times a second while codes
// are timed; reading the text is all it does for it. Wine's edit control raises no WinEvent when its
// text is set (EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_NAMECHANGE), so there is nothing to be told.
// First a few "clock" lines, each printed the moment it is stamped: whoever reads the lines with
// another clock takes the smallest difference as the offset between the two.
void WatchText(HWND control, const std::atomic<bool>& stop)
{
    for (int i = 0; i < 20; ++i, Sleep(5))
        Print("clock " + Stamp(Seconds()) + "\n");
    std::wstring seen;
    if (!ControlText(control, seen)) {
        Print("watching nothing: the control does not answer\n");
        return;
    }
    Print("watching " + Narrow(seen) + "\n");
    for (std::wstring text; !stop; Sleep(2)) {
        if (ControlText(control, text) && text != seen) {
            const double seenAt = Seconds();
            seen = text;
            Print("text " + Stamp(seenAt) + " " + Narrow(seen) + "\n");
        }
    }
}

void Sample(HANDLE process)
{
    FILETIME created, exited, kernel, user;
    unsigned long long cpuMs = 0;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user))
        cpuMs = (FileTimeTicks(kernel) + FileTimeTicks(user)) / 10000;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process, &memory, sizeof memory);
    char line[80];
    std::snprintf(line, sizeof line, "sample %llu %llu\n", cpuMs,
                  static_cast<unsigned long long>(memory.PeakWorkingSetSize));
    Print(line);
}

// As a menu item would: the window handles it in its own time; a message sent after it is handled
// after it, so its answer says the command was handled.
void SendCommand(HWND window, int id)
{
    SendNotifyMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    DWORD_PTR result;
    const bool handled = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result) != 0;
    Print(handled ? "done\n" : "timeout\n");
}

int Usage()
{
    std::fprintf(stderr, "usage: window-probe [--class CLASS] [--title TITLE] [--timeout SECONDS] "
                         "PROGRAM.exe [ARGUMENTS...]\n");
    return 2;
}

// CreateProcessW's command line: each argument quoted, with its quotes and the backslashes before
// them escaped as the C runtime reads them back.
void AppendQuoted(std::wstring& line, const wchar_t* argument)
{
    if (!line.empty())
        line += L' ';
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t* c = argument; *c; ++c) {
        if (*c == L'\\') {
            ++backslashes;
        } else {
            if (*c == L'"')
                line.append(backslashes + 1, L'\\');
            backslashes = 0;
        }
        line += *c;
    }
    line.append(backslashes, L'\\');
    line += L'"';
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const wchar_t* className = nullptr;
    const wchar_t* title = nullptr;
    DWORD timeoutMs = 30000;
    int next = 1;
    for (; next + 1 < argc && argv[next][0] == L'-'; next += 2) {
        if (std::wcscmp(argv[next], L"--class") == 0)
            className = argv[next + 1];
        else if (std::wcscmp(argv[next], L"--title") == 0)
            title = argv[next + 1];
        else if (std::wcscmp(argv[next], L"--timeout") == 0)
            timeoutMs = static_cast<DWORD>(std::wcstoul(argv[next + 1], nullptr, 10) * 1000);
        else
            return Usage();
    }
    if (next >= argc)
        return Usage();
    std::wstring commandLine;
    for (int i = next; i < argc; ++i)
        AppendQuoted(commandLine, argv[i]);

    // Wine starts its desktop process for the first window of a session: let that happen before the
    // clock starts, so the figure is the program's own.
    GetDesktopWindow();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    LARGE_INTEGER frequency, begin, shown;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    if (!CreateProcessW(argv[next], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        std::fprintf(stderr, "window-probe: cannot start the program: error %lu\n", GetLastError());
        return 1;
    }
    CloseHandle(started.hThread);
    const HANDLE process = started.hProcess;

    HWND window = WaitForWindow(process, {started.dwProcessId, className, title, nullptr, nullptr},
                                timeoutMs);
    QueryPerformanceCounter(&shown);
    if (!window) {
        DWORD exitCode = STILL_ACTIVE;
        GetExitCodeProcess(process, &exitCode);
        if (exitCode == STILL_ACTIVE) {
            std::printf("none\n");
            TerminateProcess(process, 1);
        } else {
            std::printf("ended %lu\n", exitCode);
        }
        std::fflush(stdout);
        return 1;
    }
    char shownLine[64];
    std::snprintf(shownLine, sizeof shownLine, "window %lu %.1f", started.dwProcessId,
                  static_cast<double>(shown.QuadPart - begin.QuadPart) * 1000.0
                      / static_cast<double>(frequency.QuadPart));
    Print(shownLine + RectangleText(window));

    HWND other = nullptr;
    std::atomic<bool> watchEnds{false};
    std::thread watch;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "sample") {
            Sample(process);
        } else if (line.rfind("command ", 0) == 0) {
            SendCommand(window, std::atoi(line.c_str() + 8));
        } else if (line.rfind("find ", 0) == 0) {
            const std::string rest = line.substr(5);
            const size_t space = rest.find(' ');
            const std::wstring wantedClass = Wide(rest.substr(0, space));
            const std::wstring wantedTitle = space == std::string::npos ? L"" : Wide(rest.substr(space + 1));
            other = WaitForWindow(
                process,
                {started.dwProcessId, wantedClass == L"-" ? nullptr : wantedClass.c_str(),
                 space == std::string::npos ? nullptr : wantedTitle.c_str(), window, nullptr},
                5000);
            Print(other ? "window" + RectangleText(other) : "none\n");
        } else if (line == "close" && other) {
            PostMessageW(other, WM_CLOSE, 0, 0);
            const ULONGLONG deadline = GetTickCount64() + 5000;
            // Closed is gone or hidden: a dialog may be kept for its next use.
            const auto open = [other] { return IsWindow(other) && IsWindowVisible(other); };
            while (open() && GetTickCount64() < deadline)
                Sleep(10);
            Print(open() ? "timeout\n" : "closed\n");
            other = nullptr;
        } else if (line.rfind("watch ", 0) == 0 && !watch.joinable()) {
            watch = std::thread(WatchText, GetDlgItem(window, std::atoi(line.c_str() + 6)), std::cref(watchEnds));
        } else {
            Print("unknown command\n");
        }
    }

    watchEnds = true;
    if (watch.joinable())
        watch.join();
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "window-probe: the program did not end on WM_CLOSE; ending it\n");
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 5000);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process, &exitCode);
    std::printf("exit %lu\n", exitCode);
    CloseHandle(process);
    return 0;
}
