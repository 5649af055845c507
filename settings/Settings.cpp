/*
 * Moves PortName between memory and one INI value, in a file the caller names.
 */
#include "settings/Settings.h"

#include "link/PortState.h"
#include "platform/ExecutablePath.h"
#include "platform/ProfileFile.h"

#include <utility>

namespace {

constexpr std::string_view Section = "CONFIG";
constexpr std::string_view PortKey = "COMPORT";

}  // namespace

std::filesystem::path SettingsFilePath()
{
    return ChangeFileExt(ExecutablePath(), ".ini");
}

std::string LoadSettings(const std::filesystem::path& file)
{
    profile::ReadResult read = profile::ReadValue(file, Section, PortKey, PortName);
    // Assigned before the problem is looked at, so PortName takes the read's value even then; the
    // returned text is the only sign of trouble.
    PortName = std::move(read.value);
    if (read.problem.empty())
        return {};
    return "Unable to read " + file.string() + ": " + read.problem;
}

void SaveSettings(const std::filesystem::path& file)
{
    profile::WriteString(file, Section, PortKey, PortName);
}
