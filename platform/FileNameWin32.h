#pragma once

// The parts of a Windows path (FilePath.h) that the program needs, worked on its UTF-16 text.

#include <cstddef>
#include <string_view>

// Where the file name starts in `path`: after its last "\" or "/", or after the drive of a path
// relative to that drive's current folder ("C:name"); 0 when the whole path is a name. Everything
// before it is the folder, with its separator, and may be put before another name as it is.
std::size_t FileNameStart(std::wstring_view path);
