/*
 * Fills the code from its last byte backwards, so n lands big-endian: 258 gives 00 00 00 01 02.
 */
#include "GeneratedCode.h"

CardBytes CountedCode(std::uint64_t n, std::optional<std::uint8_t> last)
{
    CardBytes code{};
    auto counted = code.rbegin();
    if (last)
        *counted++ = *last;
    for (; counted != code.rend(); ++counted, n >>= 8)
        *counted = static_cast<std::uint8_t>(n & 0xFF);
    return code;
}
