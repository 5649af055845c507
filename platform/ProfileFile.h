#pragma once

// Reading and writing one value of an INI ("private profile") file with the rules that Windows'
// profile functions follow, because these files travel between machines and are edited by hand.
// A save changes only the value it is asked to change and keeps every other byte of the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace profile {

// Longest value a read returns; longer values are cut.
inline constexpr std::size_t MaxValueLength = 2047;

// Files above this size are not read (the default is returned) and not rewritten (a save fails).
inline constexpr std::uintmax_t MaxFileSize = 1024 * 1024;

// Raised when a save cannot be done; the message is "Unable to write to <full path>".
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const std::filesystem::path& file);
};

// The value of `key` in `section` of the file's bytes, or nothing when the section or key is missing.
// Bytes with a NUL in them are not a profile file (a binary, or UTF-16 text) and hold no values.
std::optional<std::string> FindValue(std::string_view content, std::string_view section,
                                     std::string_view key);

// The file's bytes with the value of `key` in `section` set to `value`, every other byte kept.
// Throws std::invalid_argument when the section, key or value holds CR, LF or NUL, because it
// would not stay on its one line.
std::string WithValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value);

// The stored value, or `defaultValue` when the file, section or key is missing or unreadable.
std::string ReadString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view defaultValue);

// Stores the value, creating the file or section if needed; throws WriteError and leaves the old
// file untouched when it cannot. That includes an existing file that FindValue would not read
// (NUL bytes, too large, not a regular file), as a value saved there could not be read back.
void WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value);

}  // namespace profile
