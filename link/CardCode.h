#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// A card code is the first this many bytes the reader sends.
inline constexpr std::size_t CardCodeLength = 5;

// Each byte as two upper-case hexadecimal digits followed by a space, the last byte too: 15
// characters ("04 A1 3C 7F 22 "). The "00 00 00 00 00" that the window shows before the first code
// has no space at its end: 14 characters.
std::string FormatCardCode(std::span<const std::uint8_t, CardCodeLength> code);
