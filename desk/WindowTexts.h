#pragma once

// The words both windows show, written once: the Qt window and the Win32 one each draw them in their
// own way. An '&' marks the letter that Alt goes with.

#include "desk/TypedCode.h"

namespace window_text {

// The main window's title, and the error box's.
inline constexpr char ProgramName[] = "Vorlin Desktop";

// The main window.
inline constexpr char FileMenu[] = "Plik";
inline constexpr char SettingsMenuItem[] = "&Ustawienia";
inline constexpr char QuitMenuItem[] = "Koniec";
inline constexpr char CardCodeGroup[] = " Kod karty ";

// The main window's "Opcje" menu.
inline constexpr char OptionsMenu[] = "Opcje";
inline constexpr char ConnectAtStartItem[] = "Łącz przy starcie";
inline constexpr char AlwaysOnTopItem[] = "Zawsze na wierzchu";
inline constexpr char TypeCodeMenu[] = "Wpisuj kod w aktywnym oknie";
inline constexpr char TypeNothingItem[] = "Nie wpisuj";
inline constexpr char TypeHexItem[] = "Szesnastkowo (04A13C7F22)";
inline constexpr char TypeDecimalItem[] = "Dziesiętnie (2705096482)";
inline constexpr char TypeFacility26Item[] = "26 bitów (060,32546)";
inline constexpr char TypeEnterItem[] = "Enter po kodzie";

// The typing submenu's item of each form.
constexpr const char* TypeFormItem(CodeForm form)
{
    switch (form) {
    case CodeForm::Hex:
        return TypeHexItem;
    case CodeForm::Decimal:
        return TypeDecimalItem;
    case CodeForm::Facility26:
        return TypeFacility26Item;
    }
    return "";
}
inline constexpr char LogReadsItem[] = "Zapisuj odczyty";
inline constexpr char StartWithSystemItem[] = "Uruchamiaj z systemem";

// The "Konfiguracja" dialog.
inline constexpr char SettingsDialogTitle[] = "Konfiguracja";
inline constexpr char DeviceGroup[] = "Urządzenie:";
inline constexpr char PortLabel[] = "&Port:";
inline constexpr char CancelButton[] = "Anuluj";
inline constexpr char OkButton[] = "OK";

}  // namespace window_text
