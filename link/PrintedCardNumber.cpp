/*
 * Converts card bytes into zero-padded decimal numbers, and parses FormatCardCode's text back into
 * bytes.
 */
#include "link/PrintedCardNumber.h"

namespace {

// `value` in decimal, with leading zeros up to `width` digits.
std::string Digits(std::uint32_t value, std::size_t width)
{
    // The loop runs at least once, so zero gives "0" before padding. The width is a minimum: a
    // longer number is not cut.
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0);
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

// Lower-case digits are refused, as FormatCardCode writes none.
std::optional<std::uint8_t> HexDigit(char digit)
{
    if (digit >= '0' && digit <= '9')
        return static_cast<std::uint8_t>(digit - '0');
    if (digit >= 'A' && digit <= 'F')
        return static_cast<std::uint8_t>(digit - 'A' + 10);
    return std::nullopt;
}

}  // namespace

PrintedCardNumber PrintedNumberOf(std::span<const std::uint8_t, CardCodeLength> code)
{
    // Joins bytes with the first as the highest; 32 bits hold at most four. A1 3C 7F 22 gives
    // 2705096482, and 7F 22 gives 32546.
    const auto big = [&](std::size_t from, std::size_t count) {
        std::uint32_t value = 0;
        for (std::size_t i = from; i < from + count; ++i)
            value = value << 8 | code[i];
        return value;
    };
    return {.decimal = Digits(big(1, 4), 10),
            .facilityCard = Digits(code[2], 3) + ',' + Digits(big(3, 2), 5)};
}

std::optional<std::array<std::uint8_t, CardCodeLength>> ParseCardCode(std::string_view text)
{
    // The exact length keeps each index below inside the text, and refuses a code that lacks its
    // final space.
    if (text.size() != 3 * CardCodeLength)
        return std::nullopt;
    std::array<std::uint8_t, CardCodeLength> code{};
    for (std::size_t i = 0; i < CardCodeLength; ++i) {
        const std::optional<std::uint8_t> high = HexDigit(text[3 * i]);
        const std::optional<std::uint8_t> low = HexDigit(text[3 * i + 1]);
        if (!high || !low || text[3 * i + 2] != ' ')
            return std::nullopt;
        code[i] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return code;
}
