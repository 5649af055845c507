#pragma once

#include <filesystem>

// The port name is remembered in an INI file beside the executable: [CONFIG] COMPORT=<name>.

std::filesystem::path SettingsFilePath();

// PortName := the remembered name; PortName stays as it is when nothing is remembered.
void LoadSettings();

// Remembers PortName. Throws an error saying "Unable to write to <path>" when the file cannot be
// written; the file then keeps what it held.
void SaveSettings();
