#pragma once

// One value of an INI file on disk. A save changes only the value it is asked to change, keeps
// every other byte of the file, and never leaves a half-written file behind.

#include "platform/ProfileText.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace profile {

// Files above this size are not read (the default is returned) and not rewritten (a save fails).
inline constexpr std::uintmax_t MaxFileSize = 1024 * 1024;

// Raised when a save cannot be done; the message is "Unable to write to <full path>".
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const std::filesystem::path& file);
};

// The stored value, or `defaultValue` when the file, section or key is missing or unreadable.
std::string ReadString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view defaultValue);

// Stores the value, creating the file or section if needed; throws WriteError and leaves the old
// file untouched when it cannot. That includes an existing file that FindValue would not read
// (NUL bytes, too large, not a regular file), as a value saved there could not be read back.
void WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value);

}  // namespace profile
