#pragma once

// The names that the Windows program's windows, controls and commands are known by: its own code,
// its resources and the tests that drive it from outside all find them here.

#include "desk/WindowTexts.h"

#include <array>
#include <cstddef>

// A text of the desk's in the wide characters Windows takes, made by the compiler; only ASCII is
// widened so, which the compiler checks.
template <std::size_t N>
constexpr std::array<wchar_t, N> WidenedAscii(const char (&text)[N])
{
    std::array<wchar_t, N> wide{};
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<unsigned char>(text[i]) > 0x7F)
            throw "not ASCII: widen it with Widen() when it is used";
        wide[i] = static_cast<wchar_t>(text[i]);
    }
    return wide;
}

// Window classes and captions; the captions are the desk's.
inline constexpr wchar_t MainWindowClass[] = L"VorlinDesktopMainWindow";
inline constexpr auto MainWindowTitleText = WidenedAscii(window_text::ProgramName);
inline constexpr const wchar_t* MainWindowTitle = MainWindowTitleText.data();
inline constexpr wchar_t SettingsDialogClass[] = L"VorlinDesktopPortSettings";
inline constexpr auto SettingsDialogTitleText = WidenedAscii(window_text::SettingsDialogTitle);
inline constexpr const wchar_t* SettingsDialogTitle = SettingsDialogTitleText.data();

// The main window's controls and commands. The connect button and its menu item share one command.
enum MainWindowId : int {
    ConnectCommand = 101,
    SettingsCommand = 102,
    QuitCommand = 103,
    CardCodeGroupId = 111,
    CardCodeFieldId = 112,
    StatusBarId = 113,
    // The "Opcje" menu; the forms of a typed code follow each other, in the order of AllCodeForms.
    ConnectAtStartCommand = 131,
    AlwaysOnTopCommand = 132,
    TypeNothingCommand = 133,
    TypeFirstFormCommand = 134,
    TypeEnterCommand = 138,
    LogReadsCommand = 139,
    StartWithSystemCommand = 140,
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
