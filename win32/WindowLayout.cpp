#include "win32/WindowLayout.h"

#include <utility>

int Scaled(int pixels, UINT dpi) noexcept { return ::MulDiv(pixels, static_cast<int>(dpi), 96); }

namespace {

// Looked up rather than imported: the program also runs on Windows 7 and 8, whose user32 has
// neither function, and a missing import would keep it from starting at all.
template <typename Function>
Function User32Function(const char* name) noexcept
{
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

UINT DpiOf(HWND window) noexcept
{
    static const auto dpiForWindow = User32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    if (dpiForWindow != nullptr)
        return dpiForWindow(window);
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

int SystemMetricAt(int metric, UINT dpi) noexcept
{
    static const auto metricForDpi = User32Function<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    return metricForDpi != nullptr ? metricForDpi(metric, dpi) : ::GetSystemMetrics(metric);
}

void KeepDialogFromRescalingItself(HWND dialog) noexcept
{
    static const auto setBehaviour =
        User32Function<BOOL(WINAPI*)(HWND, DIALOG_DPI_CHANGE_BEHAVIORS, DIALOG_DPI_CHANGE_BEHAVIORS)>(
            "SetDialogDpiChangeBehavior");
    if (setBehaviour != nullptr)
        setBehaviour(dialog, DDC_DISABLE_ALL, DDC_DISABLE_ALL);
}

UniqueFont& UniqueFont::operator=(UniqueFont&& other) noexcept
{
    if (this != &other)
        Reset(std::exchange(other.font_, nullptr));
    return *this;
}

void UniqueFont::Reset(HFONT font) noexcept
{
    if (font_ != nullptr)
        ::DeleteObject(font_);
    font_ = font;
}

UniqueFont MakeFont(const wchar_t* face, int characterHeight, UINT dpi)
{
    LOGFONTW font{};
    // Negative: the height of the characters, not of the cell around them.
    font.lfHeight = -Scaled(characterHeight, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = EASTEUROPE_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    ::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return UniqueFont(::CreateFontIndirectW(&font));
}

UniqueFont MakeWindowFont(UINT dpi) { return MakeFont(L"MS Sans Serif", 11, dpi); }

void WindowLayout::Add(HWND control, int left, int top, int width, int height)
{
    controls_.push_back({control, RECT{left, top, left + width, top + height}});
}

void WindowLayout::Apply(UINT dpi, HFONT font) const
{
    for (const Placed& placed : controls_) {
        const RECT& r = placed.at96;
        // Edges, not sizes, are scaled, so that controls that meet at 96 dpi still meet.
        const int left = Scaled(r.left, dpi);
        const int top = Scaled(r.top, dpi);
        ::SetWindowPos(placed.control, nullptr, left, top, Scaled(r.right, dpi) - left, Scaled(r.bottom, dpi) - top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(placed.control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}

void SizeClientArea(HWND window, int clientWidth, int clientHeight, UINT dpi)
{
    // Measured rather than worked out from the system's metrics: the frame is what it is, and a menu
    // bar may wrap onto a second line once the width changes, so a second pass makes up for that.
    const int width = Scaled(clientWidth, dpi);
    const int height = Scaled(clientHeight, dpi);
    for (int pass = 0; pass < 2; ++pass) {
        RECT frame{};
        RECT client{};
        ::GetWindowRect(window, &frame);
        ::GetClientRect(window, &client);
        if (client.right == width && client.bottom == height)
            return;
        ::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left + width - client.right,
                       frame.bottom - frame.top + height - client.bottom,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CentreOnItsMonitor(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    RECT frame{};
    ::GetWindowRect(window, &frame);
    const RECT& area = monitor.rcWork;
    const int left = area.left + ((area.right - area.left) - (frame.right - frame.left)) / 2;
    const int top = area.top + ((area.bottom - area.top) - (frame.bottom - frame.top)) / 2;
    ::SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void SetWindowTextIfChanged(HWND window, const std::wstring& text)
{
    if (WindowText(window) != text)
        ::SetWindowTextW(window, text.c_str());
}
