#pragma once

// The names that the Windows program's windows, controls and commands are known by: its own code,
// its resources and the tests that drive it from outside all find them here.

// Window classes and captions.
inline constexpr wchar_t MainWindowClass[] = L"VorlinDesktopMainWindow";
inline constexpr wchar_t MainWindowTitle[] = L"Vorlin Desktop";
inline constexpr wchar_t SettingsDialogClass[] = L"VorlinDesktopPortSettings";
inline constexpr wchar_t SettingsDialogTitle[] = L"Konfiguracja";

// The main window's controls and commands. The connect button and its menu item share one command.
enum MainWindowId : int {
    ConnectCommand = 101,
    SettingsCommand = 102,
    QuitCommand = 103,
    CardCodeGroupId = 111,
    CardCodeFieldId = 112,
    StatusBarId = 113,
};

// The status bar's panels.
enum StatusPanel : int { PortPanel = 0, ConnectionPanel = 1 };

// The settings dialog's controls. OK and Anuluj answer to the system's IDOK and IDCANCEL, as Enter
// and Escape do.
enum SettingsDialogId : int {
    DeviceGroupId = 121,
    PortLabelId = 122,
    PortComboId = 123,
};
