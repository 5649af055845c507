#include "platform/Folders.h"

#include "platform/PathText.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

Result<void> MakeFolder(const std::filesystem::path& folder)
{
    // The root, and the current folder of a relative path, are always there.
    if (folder.empty() || SomethingAt(folder))
        return {};
    TRY(MakeFolder(folder.parent_path()));
    // Another program may have made it meanwhile.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        return Failure(Error{.text = "Unable to make the folder " + PathText(folder),
                             .detail = SystemError(error).text,
                             .systemCode = error});
    }
    return {};
}

}  // namespace

bool SomethingAt(const std::filesystem::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

Result<void> MakeFolderOf(const std::filesystem::path& file) { return MakeFolder(file.parent_path()); }
