/*
 * Parses a line in two passes: the first rejects characters that are neither blank nor hex digit,
 * the second joins digit pairs into bytes and counts them. Both passes use the helpers at the top.
 * CardText goes the other way, from bytes to text.
 */
#include "TypedCode.h"

#include <optional>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::optional<int> HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

}  // namespace

Result<std::optional<CardBytes>> ParseTypedCode(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    if (i == line.size() || line[i] == '#')
        return std::optional<CardBytes>();

    // A stray character is named before any miscount it causes.
    for (const char c : line.substr(i)) {
        if (!IsBlank(c) && !HexDigit(c))
            return Failure(Error{.text = std::string("'") + c + "' is not a hexadecimal digit"});
    }

    CardBytes code{};
    std::size_t count = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        // Has a value here, as the first pass let only blanks and digits through.
        const std::optional<int> high = HexDigit(line[i]);
        // Empty at the line's end or on a blank, so the 4 in "4 A1" is refused.
        const std::optional<int> low = i + 1 < line.size() ? HexDigit(line[i + 1]) : std::nullopt;
        if (!low)
            return Failure(Error{.text = "each byte needs two hexadecimal digits (e.g. 04 A1 3C 7F 22)"});
        // Tested before the store, which a sixth byte would put past the array's end.
        if (count == CardCodeLength)
            return Failure(Error{.text = "more than " + std::to_string(CardCodeLength) + " bytes"});
        code[count++] = static_cast<std::uint8_t>(*high * 16 + *low);
        i += 2;
    }
    if (count < CardCodeLength)
        return Failure(Error{.text = "only " + std::to_string(count) + " of " + std::to_string(CardCodeLength)
                                 + " bytes"});
    return std::optional(code);
}

std::string CardText(const CardBytes& code)
{
    std::string text = FormatCardCode(code);
    // Needs non-empty text, as pop_back on an empty string is undefined.
    text.pop_back();
    return text;
}
