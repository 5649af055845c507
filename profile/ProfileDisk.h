#pragma once

// What a profile file needs of the disk, done through the operating system (ProfileDiskPosix.cpp,
// ProfileDiskWin32.cpp). The rules of reading and saving are the same everywhere and are in
// ProfileFile.cpp.

#include "platform/FilePath.h"

#include <string>
#include <string_view>

namespace profile::disk {

enum class LoadStatus { Loaded, Missing, Unusable };

struct LoadedFile {
    LoadStatus status = LoadStatus::Unusable;
    std::string content;
    bool readOnly = false;  // nobody may write it: a save must leave it as it is
    std::string problem;    // why an unusable file could not be read
};

// The file's bytes, up to MaxFileSize; a file that is not a regular file, or larger, is unusable.
LoadedFile Load(const FilePath& file);

// The file a save replaces: through any links, so that the links stay links.
FilePath ResolveLinks(const FilePath& file);

// Removes the temporary files that saves of `target` cut short left behind: older than a minute and
// the user's own.
void RemoveStaleTempFiles(const FilePath& target);

// Puts `bytes` in the place of `target` through a temporary file beside it, so that whatever happens
// the file is the old one or the new one; the new file keeps what the old one had of owner,
// permissions or attributes. Where the system will not replace a file that another program has
// open, the bytes are written over the old ones in place, which a power cut may leave half done.
// Throws WriteError naming `file` when it cannot.
void Replace(const FilePath& file, const FilePath& target, std::string_view bytes);

}  // namespace profile::disk
