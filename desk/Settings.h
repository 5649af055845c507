#pragma once

#include "link/CodeEnd.h"
#include "platform/FilePath.h"
#include "platform/Result.h"

#include <string>
#include <string_view>

// The port name is remembered in an INI file: [CONFIG] COMPORT=<name>.

// The settings file of this run: beside the executable, or for an installed program in the user's
// settings folder (SettingsFileFor in SettingsLocation.h says which). It is worked out once, at
// start-up, and that path is used for every later read and write: once the executable has been
// replaced while the program runs (an upgrade), the system names it "<path> (deleted)", and a save
// worked out from that would go to a file that the next start never reads. Throws a DetailedError
// when the system does not say where the executable is: the program cannot go on without its
// settings.
FilePath SettingsFilePath();

// The port name remembered in `file`, or `defaultPortName` when there is none. When a file that is
// there cannot be read, the error says "Unable to read <path>", and its detail why.
Result<std::string> LoadSettings(const FilePath& file, std::string_view defaultPortName);

// How the reader ends its codes, as the file names it ([CONFIG] TERMINATOR=NONE, CR, LF or CRLF;
// see CodeEndNamed); Unknown when the file names none. A name that is none of these says so, in
// the error's detail.
Result<CodeEnd> LoadCodeEnd(const FilePath& file);

// The port name that "OK" in the settings dialog puts in use and remembers, from the text it was
// given: without the blanks around it, which a read of the settings file drops, so that this run
// and the next use the same port. Any other byte is kept. Refused, in Polish, when the name is
// longer than a read gives back: the next start would use a name cut short.
Result<std::string> PortNameToRemember(std::string_view given);

// Remembers the port name in `file`, making its folder first when it is missing (a user's settings
// folder before the first save). When the file cannot be written, the error says "Unable to write
// to <path>", with the reason as its detail, and the file keeps what it held.
Result<void> SaveSettings(const FilePath& file, std::string_view portName);
