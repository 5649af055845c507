/*
 * Writes card bytes as hexadecimal text, looking up the high half of each byte first: 0xA1 gives
 * "A1 ".
 */
#include "link/CardCode.h"

std::string FormatCardCode(std::span<const std::uint8_t, CardCodeLength> code)
{
    constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(3 * CardCodeLength);
    for (const std::uint8_t byte : code) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
        text += ' ';
    }
    return text;
}
