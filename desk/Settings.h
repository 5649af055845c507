#pragma once

#include "platform/FilePath.h"
#include "platform/Result.h"

#include <string>
#include <string_view>

// The port name is remembered in an INI file beside the executable: [CONFIG] COMPORT=<name>.

// The settings file beside the running executable. It is worked out once, at start-up, and that
// path is used for every later read and write: once the executable has been replaced while the
// program runs (an upgrade), the system names it "<path> (deleted)", and a save worked out from
// that would go to a file that the next start never reads.
FilePath SettingsFilePath();

// The port name remembered in `file`, or `defaultPortName` when there is none; when a file that is
// there cannot be read, why not, as one line that names the file.
Result<std::string, std::string> LoadSettings(const FilePath& file, std::string_view defaultPortName);

// The port name that "OK" in the settings dialog puts in use and remembers, from the text it was
// given: without the blanks around it, which a read of the settings file drops, so that this run
// and the next use the same port. Any other byte is kept. Throws a DetailedError, in Polish, when
// the name is longer than a read gives back: the next start would use a name cut short.
std::string PortNameToRemember(std::string_view given);

// Remembers the port name in `file`. Throws a profile::WriteError saying "Unable to write to
// <path>", with the reason as its detail, when the file cannot be written; the file then keeps
// what it held.
void SaveSettings(const FilePath& file, std::string_view portName);
