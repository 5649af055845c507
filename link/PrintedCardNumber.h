#pragma once

// The numbers printed on a card, from the code its reader sends. A 125 kHz card whose reader sends
// five bytes carries in print the last four bytes as one decimal number, and often also the
// "facility,card" pair of the 26-bit form: the third byte, and the last two bytes as one number.

#include "link/CardCode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct PrintedCardNumber {
    std::string decimal;       // 10 digits, leading zeros kept: "2705096482"
    std::string facilityCard;  // 3 digits, a comma, 5 digits: "060,32546"
};

PrintedCardNumber PrintedNumberOf(std::span<const std::uint8_t, CardCodeLength> code);

// The bytes of a code written as FormatCardCode writes it; nothing for any other text.
std::optional<std::array<std::uint8_t, CardCodeLength>> ParseCardCode(std::string_view text);
