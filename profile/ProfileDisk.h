#pragma once

// What a profile file needs of the disk. Reading, links and stale temporary files are done through
// the operating system (ProfileDiskPosix.cpp, ProfileDiskWin32.cpp); the steps of a save are the
// same everywhere (ProfileSave.cpp, over the calls of ProfileSave.h). The rules of reading and
// saving are in ProfileFile.cpp. A failure says why in the system's words (Error::text), with the
// system's error number where it gave one.

#include "platform/FilePath.h"
#include "platform/Result.h"

#include <string>
#include <string_view>

namespace profile::disk {

struct LoadedFile {
    bool exists = false;  // a missing file loads as an empty one
    std::string content;
    bool readOnly = false;  // nobody may write it: a save must leave it as it is
};

// The file's bytes, up to MaxFileSize; refused for a file that is not a regular file, or larger,
// or cannot be read.
Result<LoadedFile> Load(const FilePath& file);

// The file a save replaces: through any links, so that the links stay links.
Result<FilePath> ResolveLinks(const FilePath& file);

// Removes the temporary files that saves of `target` cut short left behind: older than a minute and
// the user's own.
void RemoveStaleTempFiles(const FilePath& target);

// Puts `bytes` in the place of `target` through a temporary file beside it, so that whatever happens
// the file is the old one or the new one; the new file keeps what the old one had of owner,
// permissions or attributes. Where the system will not replace a file that another program has
// open, the bytes are written over the old ones in place, which a power cut may leave half done.
// When it fails, the temporary file is gone again and `target` is as it was.
Result<void> Replace(const FilePath& target, std::string_view bytes);

}  // namespace profile::disk
