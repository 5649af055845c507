#include "platform/ExecutablePath.h"

#include "platform/Win32Text.h"

#include <windows.h>

#include <string>
#include <system_error>

std::filesystem::path ExecutablePath()
{
    // Wide, so that a folder named outside the ANSI code page ("Zażółć") is found. The path may be
    // longer than MAX_PATH, so the buffer grows until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                    "GetModuleFileNameW");
        if (length < path.size()) {
            path.resize(length);
            return std::filesystem::path(path);
        }
        path.resize(path.size() * 2);
    }
}

std::filesystem::path ReplaceExtension(const std::filesystem::path& path, std::string_view extension)
{
    // Not path::replace_extension: it treats a name that starts with "." as having no extension.
    // Worked in UTF-16, the path's own form here, so that no name passes through a code page.
    const std::wstring name = path.filename().wstring();
    const std::size_t dot = name.rfind(L'.');
    const std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
    return path.parent_path() / (stem + Widen(extension));
}
