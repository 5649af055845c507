#pragma once

// What the day files of reads need of the disk, done through the operating system
// (ReadLogFilesPosix.cpp, ReadLogFilesWin32.cpp); the steps are ReadLog.cpp's. A failure says why
// in the system's words, with the system's error number.

#include "desk/ReadLog.h"
#include "platform/FilePath.h"
#include "platform/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace readlog {

// The file named `name` (UTF-8) in `folder`.
FilePath InFolder(const FilePath& folder, std::string_view name);

// Makes `folder` when it is not there; the folder it is in must be.
Result<void> MakeFolder(const FilePath& folder);

// Appends `bytes` to `file` in one write, so that lines that two programs append at once never mix;
// false when there is no such file (nor its folder).
Result<bool> AppendToFile(const FilePath& file, std::string_view bytes);

// Puts a new file holding `bytes` at `file`, whole at once (written beside it first), unless a file
// is there already: false then, and the file there is left as it is.
Result<bool> PlaceNewFile(const FilePath& file, std::string_view bytes);

// The names (UTF-8) of the plain files in `folder`, without folders or links; none when it cannot
// be read.
std::vector<std::string> FileNames(const FilePath& folder);

// Removes `file`, if it can; a file that stays is left for the next start.
void RemoveFile(const FilePath& file);

}  // namespace readlog
