#pragma once

// The words both windows show, written once: the Qt window and the Win32 one each draw them in their
// own way. An '&' marks the letter that Alt goes with.

namespace window_text {

// The main window's title, and the error box's.
inline constexpr char ProgramName[] = "Vorlin Desktop";

// The main window.
inline constexpr char FileMenu[] = "Plik";
inline constexpr char SettingsMenuItem[] = "&Ustawienia";
inline constexpr char QuitMenuItem[] = "Koniec";
inline constexpr char CardCodeGroup[] = " Kod karty ";

// The "Konfiguracja" dialog.
inline constexpr char SettingsDialogTitle[] = "Konfiguracja";
inline constexpr char DeviceGroup[] = "Urządzenie:";
inline constexpr char PortLabel[] = "&Port:";
inline constexpr char CancelButton[] = "Anuluj";
inline constexpr char OkButton[] = "OK";

}  // namespace window_text
