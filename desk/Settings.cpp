#include "desk/Settings.h"

#include "platform/ExecutablePath.h"
#include "platform/PathText.h"
#include "profile/ProfileFile.h"

#include <utility>

namespace {

constexpr std::string_view Section = "CONFIG";
constexpr std::string_view PortKey = "COMPORT";

}  // namespace

std::filesystem::path SettingsFilePath()
{
    return ReplaceExtension(ExecutablePath(), ".ini");
}

Result<std::string, std::string> LoadSettings(const std::filesystem::path& file, std::string_view defaultPortName)
{
    Result<std::string, std::string> read = profile::ReadValue(file, Section, PortKey, defaultPortName);
    if (!read)
        return Failure("Unable to read " + PathText(file) + ": " + read.Error());
    return read;
}

void SaveSettings(const std::filesystem::path& file, std::string_view portName)
{
    profile::WriteString(file, Section, PortKey, portName);
}
