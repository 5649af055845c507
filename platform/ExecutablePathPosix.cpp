/*
 * Finds the running program through the /proc/self/exe link, and derives sibling file names and
 * folder names from a path.
 */
#include "platform/ExecutablePath.h"

#include <system_error>

Result<std::filesystem::path> ExecutablePath()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return Failure(SystemError(error.value()));
    return path;
}

std::filesystem::path ReplaceExtension(const std::filesystem::path& path, std::string_view extension)
{
    // Not path::replace_extension: it treats a name that starts with "." as having no extension.
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    // Only the last dot counts: "a.tar.gz" keeps "a.tar", and ".conf" keeps an empty stem. No dot
    // is added, so `extension` must bring its own: "app.exe" with ".ini" gives "app.ini".
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    return path.parent_path() / (stem + std::string(extension));
}

std::string FolderName(const std::filesystem::path& path) { return path.parent_path().filename().native(); }
