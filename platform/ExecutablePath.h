#pragma once

#include "platform/FilePath.h"

#include <string_view>

// The running executable's full path, links resolved.
FilePath ExecutablePath();

// The path with the file name's extension (from its last ".") replaced by `extension`, or with
// `extension` appended when the name has none.
FilePath ReplaceExtension(const FilePath& path, std::string_view extension);
