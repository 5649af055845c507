#pragma once

// UTF-8 as the windows show text: names may hold bytes of another code page, which show as U+FFFD.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct Utf8Character {
    char32_t code;
    std::size_t length;  // in bytes
};

// The character that starts `text`; nothing when `text` does not start with a whole UTF-8
// character: a byte of another code page, a character cut short, an overlong form, a surrogate, a
// value beyond U+10FFFF.
std::optional<Utf8Character> FirstUtf8Character(std::string_view text);

// `text` with each byte that does not belong to a UTF-8 character replaced by U+FFFD.
std::string ShownAsUtf8(std::string_view text);
