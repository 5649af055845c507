#include "desk/Settings.h"

#include "platform/DetailedError.h"
#include "platform/ExecutablePath.h"
#include "platform/PathText.h"
#include "profile/ProfileFile.h"

#include <utility>

namespace {

constexpr std::string_view Section = "CONFIG";
constexpr std::string_view PortKey = "COMPORT";

}  // namespace

FilePath SettingsFilePath()
{
    return ReplaceExtension(ExecutablePath(), ".ini");
}

Result<std::string, std::string> LoadSettings(const FilePath& file, std::string_view defaultPortName)
{
    Result<std::string, std::string> read = profile::ReadValue(file, Section, PortKey, defaultPortName);
    if (!read)
        return Failure("Unable to read " + PathText(file) + ": " + read.Error());
    return read;
}

std::string PortNameToRemember(std::string_view given)
{
    const std::string_view name = profile::TrimBlanks(given);
    static_assert(profile::MaxValueLength == 2047, "the reason names the limit");
    if (name.size() > profile::MaxValueLength)
        throw DetailedError(
            "Nazwa portu jest za długa",
            "Z pliku ustawień odczytuje się najwyżej 2047 bajtów nazwy; dłuższa wróciłaby przy "
            "następnym uruchomieniu obcięta.");
    return std::string(name);
}

void SaveSettings(const FilePath& file, std::string_view portName)
{
    profile::WriteString(file, Section, PortKey, portName);
}
