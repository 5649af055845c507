#pragma once

#include "platform/FilePath.h"
#include "platform/Result.h"

#include <string>
#include <string_view>

// The running executable's full path, links resolved; or why the system would not tell it.
Result<FilePath> ExecutablePath();

// The path with the file name's extension (from its last ".") replaced by `extension`, or with
// `extension` appended when the name has none.
FilePath ReplaceExtension(const FilePath& path, std::string_view extension);

// The name of the folder that `path` lies in, as PathText writes it ("bin" for /usr/bin/vorlin-desktop);
// empty when the path names none.
std::string FolderName(const FilePath& path);
