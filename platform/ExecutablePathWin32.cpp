#include "platform/ExecutablePath.h"

#include "platform/FileNameWin32.h"
#include "platform/Win32Text.h"

#include <windows.h>

#include <string>

Result<FilePath> ExecutablePath()
{
    // Wide, so that a folder named outside the ANSI code page ("Zażółć") is found. The path may be
    // longer than MAX_PATH, so the buffer grows until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return Failure(SystemError(static_cast<int>(::GetLastError())));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

FilePath ReplaceExtension(const FilePath& path, std::string_view extension)
{
    // Worked in UTF-16, the path's own form here, so that no name passes through a code page. A
    // name that starts with "." has that as its extension, as on Linux.
    const std::size_t nameStart = FileNameStart(path);
    const std::size_t dot = path.rfind(L'.');
    const std::size_t stemEnd = dot == FilePath::npos || dot < nameStart ? path.size() : dot;
    return path.substr(0, stemEnd) + Widen(extension);
}

std::string FolderName(const FilePath& path)
{
    std::wstring_view folder = std::wstring_view(path).substr(0, FileNameStart(path));
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.remove_suffix(1);
    return Narrow(folder.substr(FileNameStart(folder)));
}
