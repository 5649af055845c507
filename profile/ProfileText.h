#pragma once

// The text of an INI ("private profile") file, read and changed with the rules that Windows'
// profile functions follow, because these files travel between machines and are edited by hand.

#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace profile {

// Longest value a read returns; longer values are cut.
inline constexpr std::size_t MaxValueLength = 2047;

// The text without the blanks (spaces and tabs) around it, as a read takes names and values.
std::string_view TrimBlanks(std::string_view text);

// The value of `key` in `section` of the file's bytes, or nothing when the section or key is missing.
// Bytes with a NUL in them are not a profile file (a binary, or UTF-16 text) and hold no values.
// A Ctrl-Z that ends the file, as DOS-era files do, is a blank.
std::optional<std::string> FindValue(std::string_view content, std::string_view section,
                                     std::string_view key);

// The file's bytes with the value of `key` in `section` set to `value`, every other byte kept; a
// final Ctrl-Z stays last. Refused when the section, key or value holds CR, LF or NUL, because it
// would not stay on its one line.
Result<std::string> WithValue(std::string_view content, std::string_view section, std::string_view key,
                              std::string_view value);

}  // namespace profile
