#pragma once

// Reads one card code from a line of text typed by the user or piped in from a file.
//
// A code is five bytes, each written as two hexadecimal digits (either case). Spaces and tabs may
// separate bytes but never split one, so "04 A1 3C 7F 22", "04A13C7F22" and "04a1 3c7f22" are the
// same code. A blank line or one starting with '#' holds no code and is not an error.

#include "link/CardCode.h"
#include "platform/Result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using CardBytes = std::array<std::uint8_t, CardCodeLength>;

// The line's code, nothing for a line that holds none, or what is wrong with the line: one line of
// text, without the line number.
Result<std::optional<CardBytes>> ParseTypedCode(std::string_view line);

// "04 A1 3C 7F 22": the way the program under test shows a code, without its trailing space.
std::string CardText(const CardBytes& code);
