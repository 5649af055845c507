#include "desk/Settings.h"

#include "platform/ExecutablePath.h"
#include "platform/ProfileFile.h"

#include <utility>

namespace {

constexpr std::string_view Section = "CONFIG";
constexpr std::string_view PortKey = "COMPORT";

}  // namespace

std::filesystem::path SettingsFilePath()
{
    return ReplaceExtension(ExecutablePath(), ".ini");
}

LoadedSettings LoadSettings(const std::filesystem::path& file, std::string_view defaultPortName)
{
    profile::ReadResult read = profile::ReadValue(file, Section, PortKey, defaultPortName);
    LoadedSettings loaded{.portName = std::move(read.value), .unreadable = {}};
    if (!read.problem.empty())
        loaded.unreadable = "Unable to read " + file.string() + ": " + read.problem;
    return loaded;
}

void SaveSettings(const std::filesystem::path& file, std::string_view portName)
{
    profile::WriteString(file, Section, PortKey, portName);
}
