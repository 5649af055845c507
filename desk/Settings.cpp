/*
 * Finds the settings file and reads and writes values in its CONFIG section. The path from
 * SettingsFilePath is what the other functions take as `file`. SaveSettings writes the port name
 * as it is given, so trimming and the length limit depend on PortNameToRemember being called
 * first. The terminator is only read here.
 */
#include "desk/Settings.h"

#include "desk/SettingsLocation.h"
#include "platform/DetailedError.h"
#include "platform/ExecutablePath.h"
#include "platform/Folders.h"
#include "platform/PathText.h"
#include "profile/ProfileFile.h"

namespace {

constexpr std::string_view Section = "CONFIG";
constexpr std::string_view PortKey = "COMPORT";
constexpr std::string_view CodeEndKey = "TERMINATOR";

}  // namespace

FilePath SettingsFilePath()
{
    const Result<FilePath> executable = ExecutablePath();
    if (!executable)
        throw DetailedError("Unable to find the program's folder, where its settings file lies",
                            executable.Error().text);
    // The disk is looked at here, so that SettingsFileFor decides from its arguments alone. The
    // path tested must be the one it works out as `beside`, with the same ReplaceExtension and
    // ".ini".
    return SettingsFileFor(*executable, SomethingAt(ReplaceExtension(*executable, ".ini")),
                           ConfigHomeVariablesOfEnvironment());
}

Result<std::string> LoadSettings(const FilePath& file, std::string_view defaultPortName)
{
    return profile::ReadValue(file, Section, PortKey, defaultPortName);
}

Result<CodeEnd> LoadCodeEnd(const FilePath& file)
{
    const std::string name = TRY(profile::ReadValue(file, Section, CodeEndKey, ""));
    if (const std::optional<CodeEnd> end = CodeEndNamed(name))
        return *end;
    // TERMINATOR=TAB ends here, with "TAB" quoted in the detail.
    return Failure(Error{.text = "Unable to read " + std::string(CodeEndKey) + " in the settings file",
                         .detail = "\"" + name + "\" is none of NONE, CR, LF, CRLF; codes are read as if it were not there."});
}

Result<std::string> PortNameToRemember(std::string_view given)
{
    const std::string_view name = profile::TrimBlanks(given);
    // The Polish text below spells the limit out, so a changed MaxValueLength stops the build
    // until the text is changed too.
    static_assert(profile::MaxValueLength == 2047, "the reason names the limit");
    // Counted in bytes after trimming: 2047 pass, 2048 are refused, and a Polish letter in UTF-8
    // counts as two.
    if (name.size() > profile::MaxValueLength)
        return Failure(
            Error{.text = "Nazwa portu jest za długa",
                  .detail = "Z pliku ustawień odczytuje się najwyżej 2047 bajtów nazwy; dłuższa wróciłaby "
                            "przy następnym uruchomieniu obcięta."});
    return std::string(name);
}

Result<void> SaveSettings(const FilePath& file, std::string_view portName)
{
    // A failure to make the folder is worded as a failed write of the file, with the folder's
    // error as the detail and its system number kept.
    if (const Result<void> made = MakeFolderOf(file); !made)
        return Failure(Error{.text = "Unable to write to " + PathText(file),
                             .detail = ErrorLine(made.Error()),
                             .systemCode = made.Error().systemCode});
    return profile::WriteString(file, Section, PortKey, portName);
}
