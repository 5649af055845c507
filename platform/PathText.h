#pragma once

// A path as the user reads it, in UTF-8, for messages: on Windows from its UTF-16 form, never
// through the ANSI code page (nor the C++ library's locale machinery, which would also more than
// double the size of the Windows program).

#include "platform/FilePath.h"

#include <string>
#include <string_view>

std::string PathText(const FilePath& path);

// The path written as `text`, the inverse of PathText: on Linux the bytes as they are, on Windows
// from UTF-8.
FilePath PathOfText(std::string_view text);
