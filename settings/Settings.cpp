#include "settings/Settings.h"

#include "link/PortState.h"
#include "platform/ExecutablePath.h"
#include "platform/ProfileFile.h"

namespace {

constexpr std::string_view Section = "CONFIG";
constexpr std::string_view PortKey = "COMPORT";

}  // namespace

std::filesystem::path SettingsFilePath()
{
    return ChangeFileExt(ExecutablePath(), ".ini");
}

void LoadSettings()
{
    PortName = profile::ReadString(SettingsFilePath(), Section, PortKey, PortName);
}

void SaveSettings()
{
    profile::WriteString(SettingsFilePath(), Section, PortKey, PortName);
}
