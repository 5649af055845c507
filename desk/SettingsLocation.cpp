#include "desk/SettingsLocation.h"

#include "platform/ExecutablePath.h"
#include "platform/PathText.h"

#include <string>
#include <string_view>

namespace {

// The folder that installed programs lie in, whatever the prefix.
constexpr std::string_view ProgramsFolder = "bin";
// Where an installed program's settings lie in a user's settings folder: a folder of the program's
// own, as the XDG Base Directory rules have it, under a fixed name (not the executable's).
constexpr std::string_view PerUserFile = "/vorlin-desktop/vorlin-desktop.ini";

bool IsFullPath(std::string_view folder) { return !folder.empty() && folder.front() == '/'; }

// So that "/home/anna/" gives no "//" in the path that the error box shows.
std::string_view WithoutTrailingSlashes(std::string_view folder)
{
    while (!folder.empty() && folder.back() == '/')
        folder.remove_suffix(1);
    return folder;
}

}  // namespace

FilePath SettingsFileFor(const FilePath& executable, bool fileBeside, const ConfigHomeVariables& variables)
{
    const FilePath beside = ReplaceExtension(executable, ".ini");
    if (fileBeside || FolderName(executable) != ProgramsFolder)
        return beside;
    std::string folder;
    if (IsFullPath(variables.configHome))
        folder = WithoutTrailingSlashes(variables.configHome);
    else if (IsFullPath(variables.home))
        folder = std::string(WithoutTrailingSlashes(variables.home)) + "/.config";
    else
        return beside;
    return PathOfText(folder + std::string(PerUserFile));
}
