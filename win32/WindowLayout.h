#pragma once

// Windows laid out in pixels at 96 dpi, as drawn, and placed at the dpi of the monitor they are on:
// the program is aware of each monitor's dpi, so the system does not blur it by stretching a 96 dpi
// bitmap. Fonts are made again for each dpi.

#include <windows.h>

#include <string>
#include <vector>

// A pixel figure at 96 dpi, at `dpi`.
int Scaled(int pixels, UINT dpi) noexcept;

// The dpi `window` is drawn at: its monitor's from Windows 10 (1607) on, the system's before.
UINT DpiOf(HWND window) noexcept;

// GetSystemMetrics at `dpi`, where the system can say; at the system's dpi before Windows 10.
int SystemMetricAt(int metric, UINT dpi) noexcept;

// Keeps the dialog manager from placing and sizing a dialog made from a template again when its dpi
// changes (from Windows 10 1703 on, it does so for a per-monitor aware program), for a dialog
// that places its controls itself.
void KeepDialogFromRescalingItself(HWND dialog) noexcept;

// Owns a GDI font and deletes it once.
class UniqueFont {
public:
    UniqueFont() = default;
    explicit UniqueFont(HFONT font) noexcept : font_(font) { }
    ~UniqueFont() { Reset(); }
    UniqueFont(UniqueFont&& other) noexcept : font_(other.font_) { other.font_ = nullptr; }
    UniqueFont& operator=(UniqueFont&& other) noexcept;
    UniqueFont(const UniqueFont&) = delete;
    UniqueFont& operator=(const UniqueFont&) = delete;

    HFONT Get() const noexcept { return font_; }
    void Reset(HFONT font = nullptr) noexcept;

private:
    HFONT font_ = nullptr;
};

// A font of the given face whose characters are `characterHeight` pixels high at 96 dpi, made for
// `dpi`, with the Central European character set, in which the windows' Polish texts are written.
UniqueFont MakeFont(const wchar_t* face, int characterHeight, UINT dpi);

// The windows' own font: "MS Sans Serif", 8 points (11 pixels at 96 dpi).
UniqueFont MakeWindowFont(UINT dpi);

// The controls of one window at their places at 96 dpi.
class WindowLayout {
public:
    void Add(HWND control, int left, int top, int width, int height);

    // Puts every control at its place for `dpi`, in `font`.
    void Apply(UINT dpi, HFONT font) const;

private:
    struct Placed {
        HWND control;
        RECT at96;
    };
    std::vector<Placed> controls_;
};

// Sizes `window` so that its client area is `clientWidth` x `clientHeight` at 96 dpi, for `dpi`.
void SizeClientArea(HWND window, int clientWidth, int clientHeight, UINT dpi);

// Places `window` in the middle of the work area of the monitor it is on (or nearest to).
void CentreOnItsMonitor(HWND window);

// The text of a window or control, and setting it only when it changes, so that nothing is drawn
// again, or seen to change, for the same text.
std::wstring WindowText(HWND window);
void SetWindowTextIfChanged(HWND window, const std::wstring& text);
