#include "platform/Folders.h"

#include "platform/FileNameWin32.h"
#include "platform/PathText.h"

#include <windows.h>

namespace {

// The folder that `path` lies in, without the separator after it unless that is the root's ("C:\").
FilePath FolderOf(const FilePath& path)
{
    FilePath folder = path.substr(0, FileNameStart(path));
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')
           && folder[folder.size() - 2] != L':')
        folder.pop_back();
    return folder;
}

Result<void> MakeFolder(const FilePath& folder)
{
    if (folder.empty() || SomethingAt(folder))
        return {};
    const FilePath above = FolderOf(folder);
    if (above != folder)
        TRY(MakeFolder(above));
    // Another program may have made it meanwhile.
    if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        const Error error = SystemError(static_cast<int>(::GetLastError()));
        return Failure(Error{.text = "Unable to make the folder " + PathText(folder),
                             .detail = error.text,
                             .systemCode = error.systemCode});
    }
    return {};
}

}  // namespace

bool SomethingAt(const FilePath& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<void> MakeFolderOf(const FilePath& file) { return MakeFolder(FolderOf(file)); }
