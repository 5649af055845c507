#pragma once

// The main window on Windows: draws what the desk says (the card-code field, the connect button,
// the menu and the status bar), hands it the user's commands and the port's arrivals, and wakes it
// when it asks to be. Built in code, laid out in 96 dpi pixels and placed at its monitor's dpi.

#include "desk/Desk.h"
#include "platform/FilePath.h"
#include "win32/SerialDeviceArrivals.h"
#include "win32/PortSettingsDialog.h"
#include "win32/PortWatch.h"
#include "win32/WakeTimer.h"
#include "win32/WindowLayout.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

class MainWindow {
public:
    // `settingsFile` is where the port is remembered; `ports` are where the reader is looked for
    // and must outlive the window. `onClosed` runs when the window has been closed (the program's
    // window ends the message loop with it). Made hidden; Show() shows it.
    MainWindow(FilePath settingsFile, ReaderPorts& ports, std::function<void()> onClosed);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window in the middle of its monitor.
    void Show(int showCommand);

    HWND Handle() const noexcept { return window_; }
    // The desk this window shows.
    const Desk& ShownDesk() const noexcept { return desk_; }
    // Whether the window has asked the system to wake it: only while the desk awaits a moment.
    bool AwaitsWakeUp() const noexcept { return wakeTimer_.IsSet(); }

    // "Ustawienia": made the first time it is wanted, as most runs never open it.
    PortSettingsDialog& SettingsDialog();

    // What the desk reaches of the session: the system's unless told otherwise (a test's own).
    void UseSession(DeskSession session);

private:
    template <typename Window>
    friend LRESULT CALLBACK ProcedureOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Respond(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void ApplyDpi(UINT dpi);
    void PlaceStatusPanels(UINT dpi);
    void ToggleConnection();
    void OpenSettings();
    void ChangeOptions(UINT command);
    void StartWithSystem();
    void KeepOnTop();
    void Wake();
    void PortSpoke(WPARAM connection);
    void ShowDesk();
    void ShowCode();
    void ShowPortName(const std::wstring& name);
    void ArmTimer();
    void WatchPort();
    void End();

    Desk desk_;
    const std::function<void()> onClosed_;
    HWND window_ = nullptr;
    HMENU fileMenu_ = nullptr;
    HMENU optionsMenu_ = nullptr;
    HWND codeField_ = nullptr;
    HWND connectButton_ = nullptr;
    HWND statusBar_ = nullptr;
    HWND statusTips_ = nullptr;
    WindowLayout layout_;
    UniqueFont font_;
    UniqueFont codeFont_;
    // The code field's background for a moment after each read, and whether the field was last
    // drawn with it.
    std::unique_ptr<std::remove_pointer_t<HBRUSH>, decltype(&::DeleteObject)> markedCodeBrush_;
    bool codeMarkDrawn_ = false;
    // Running while the desk watches the open port.
    PortWatch portWatch_;
    // Set while the desk awaits a moment.
    WakeTimer wakeTimer_;
    std::unique_ptr<PortSettingsDialog> settingsDialog_;
    // Tells the window when a serial device arrives, for the desk's watch for a vanished reader.
    SerialDeviceArrivals deviceArrivals_;
    // Whether the window was last placed above others.
    bool placedOnTop_ = false;
    // The name the port's panel was last given, whole; nothing until it is measured in the font.
    std::optional<std::wstring> portPanelName_;
};
