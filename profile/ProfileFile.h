#pragma once

// One value of an INI file on disk. A save changes only the value it is asked to change, keeps
// every other byte of the file, and never leaves a half-written file behind. Files are 8-bit text
// or UTF-16LE with a byte-order mark (see ProfileEncoding.h); a save keeps the file's encoding.

#include "platform/FilePath.h"
#include "platform/Result.h"
#include "profile/ProfileText.h"

#include <string>
#include <string_view>

namespace profile {

// Files above this size are not read (the default is returned) and not rewritten (a save fails),
// and no save makes a file larger than this.
inline constexpr std::uintmax_t MaxFileSize = 1024 * 1024;

// The stored value, or the default when the file, section or key is missing. When a file that is
// there cannot be read, the error says "Unable to read <full path>", and its detail why, in a
// sentence or as the system's text for the error ("Permission denied").
Result<std::string> ReadValue(const FilePath& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue);

// The stored value, or the default when the file, section or key is missing or unreadable.
std::string ReadString(const FilePath& file, std::string_view section, std::string_view key,
                       std::string_view defaultValue);

// Stores the value, creating the file or section if needed. When it cannot, the old file is left
// untouched and the error says "Unable to write to <full path>", and its detail why, in a sentence
// or as the system's text for the error ("Permission denied"). That includes an existing file that
// a read would refuse (NUL bytes, too large, not a regular file) and a result that a read would
// refuse (too large), as a value saved there could not be read back.
//
// The new file is written beside the old one as ".<file name>.<8 letters or digits>.tmp" and then
// renamed over it. A save cut short (a crash, a power cut) leaves that file behind; each save
// removes the ones of the same file that are older than a minute and belong to this user. Where
// the system refuses the rename because another program has the file open, the new content is
// written over the old in place (see disk::Replace).
Result<void> WriteString(const FilePath& file, std::string_view section, std::string_view key,
                         std::string_view value);

}  // namespace profile
