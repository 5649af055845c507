#pragma once

#include <filesystem>
#include <string_view>

// The running executable's full path, links resolved.
std::filesystem::path ExecutablePath();

// The path with the file name's extension (from its last ".") replaced by `extension`, or with
// `extension` appended when the name has none.
std::filesystem::path ReplaceExtension(const std::filesystem::path& path, std::string_view extension);
