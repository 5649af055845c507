#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// A card code is the first this many bytes the reader sends.
inline constexpr std::size_t CardCodeLength = 5;

// Each byte as two upper-case hexadecimal digits followed by a space: 15 characters.
std::string FormatCardCode(std::span<const std::uint8_t, CardCodeLength> code);
