/*
 * Turns a settings file's bytes into text to search and edit, and edited text back into bytes.
 * Decode picks the encoding from the bytes alone and returns it with the text; a save hands that
 * same encoding to Encode, so the two must stay exact inverses. The UTF-16 path goes through code
 * points: AppendUtf8 writes them on the way in, NextCode reads them on the way out. Both sides let
 * a lone surrogate through as a three-byte sequence, which strict UTF-8 forbids.
 */
#include "profile/ProfileEncoding.h"

#include "profile/AnsiCodePage.h"

#include <cstdint>
#include <utility>

namespace profile {

namespace {

constexpr std::string_view Utf16LeBom = "\xFF\xFE";

bool IsLeadSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsTrailSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Does not check its input: a lone surrogate takes the three-byte branch, so 0xD800 becomes ED A0
// 80, which NextCode accepts again.
void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf16Le(std::string& out, std::uint32_t unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// The next character of UTF-8 text, where a three-byte sequence may also hold a lone surrogate;
// nothing at a byte that does not start a well-formed, shortest-form sequence.
std::optional<std::uint32_t> NextCode(std::string_view text, std::size_t& pos)
{
    // Goes through unsigned char because plain char may be signed, and bytes from 0x80 up would
    // then compare as negative numbers.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // What the lead byte of each sequence length looks like, and the smallest code that needs it.
    struct Form {
        unsigned char mask;
        unsigned char pattern;
        std::size_t length;
        std::uint32_t smallest;
    };
    static constexpr Form Forms[] = {
        {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t smallest = 0;
    for (const Form& form : Forms) {
        if ((lead & form.mask) == form.pattern) {
            length = form.length;
            code = lead & static_cast<unsigned char>(~form.mask);
            smallest = form.smallest;
        }
    }
    // A stray continuation byte (0x80 to 0xBF) or a lead from 0xF8 up matches no form.
    if (length == 0) {
        return std::nullopt;
    }
    if (pos + length > text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        code = (code << 6) | (byte(pos + i) & 0x3F);
    }
    // Refuses overlong forms, such as C0 80 for 0, and codes past the Unicode range, such as F4 90
    // 80 80, which gives 0x110000.
    if (code < smallest || code > 0x10FFFF) {
        return std::nullopt;
    }
    // Moves only on success, so after a refusal pos still points at the offending byte.
    pos += length;
    return code;
}

Result<DecodedText> DecodeUtf16Le(std::string_view bytes)
{
    // An even size also keeps unitAt's second byte inside the text for each i the loop visits.
    if (bytes.size() % 2 != 0)
        return Failure(Error{.text = "The file is UTF-16 text but has an odd number of bytes."});
    std::string text;
    text.reserve(bytes.size());
    const auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    for (std::size_t i = Utf16LeBom.size(); i < bytes.size(); i += 2) {
        const std::uint32_t unit = unitAt(i);
        if (unit == 0)
            return Failure(
                Error{.text = "The file contains NUL characters and is not a text settings file."});
        if (IsLeadSurrogate(unit) && i + 3 < bytes.size() && IsTrailSurrogate(unitAt(i + 2))) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A lead without a trail after it
            // falls to the other branch and is kept as it is.
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
            i += 2;
        } else {
            AppendUtf8(text, unit);
        }
    }
    return DecodedText{Encoding::Utf16Le, std::move(text)};
}

// Why a text has no UTF-16 form.
constexpr std::string_view NotUtf8 = "The text to save is not UTF-8 and cannot go into a UTF-16 file.";

Result<std::string> EncodeUtf16Le(std::string_view text)
{
    std::string bytes(Utf16LeBom);
    // Enough for any text: one to three UTF-8 bytes become one two-byte unit, and four become two
    // units.
    bytes.reserve(Utf16LeBom.size() + text.size() * 2);
    // A lead and a trail written side by side would be read back as one character, so the text
    // would not survive the round trip.
    bool afterLead = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::optional<std::uint32_t> code = NextCode(text, pos);
        if (!code)
            return Failure(Error{.text = std::string(NotUtf8)});
        // Decode gives a surrogate pair as one four-byte sequence, never as two three-byte ones.
        if (afterLead && IsTrailSurrogate(*code))
            return Failure(Error{.text = std::string(NotUtf8)});
        afterLead = IsLeadSurrogate(*code);
        if (*code >= 0x10000) {
            // The reverse of the decoding sum: 0x1F600 leaves 0xF600, whose upper bits give D83D
            // and lower ten DE00.
            AppendUtf16Le(bytes, 0xD800 + ((*code - 0x10000) >> 10));
            AppendUtf16Le(bytes, 0xDC00 + ((*code - 0x10000) & 0x3FF));
        } else {
            AppendUtf16Le(bytes, *code);
        }
    }
    return bytes;
}

// Whether 8-bit text is UTF-8 as Windows takes it: well-formed, without a surrogate of its own.
bool IsUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::optional<std::uint32_t> code = NextCode(text, pos);
        if (!code || IsLeadSurrogate(*code) || IsTrailSurrogate(*code))
            return false;
    }
    return true;
}

}  // namespace

Result<DecodedText> Decode(std::string_view bytes)
{
    // Must come before the NUL check, since ASCII characters in UTF-16 have a zero byte each.
    if (bytes.starts_with(Utf16LeBom)) {
        return DecodeUtf16Le(bytes);
    }
    if (bytes.find('\0') != std::string_view::npos)
        return Failure(Error{.text = "The file contains NUL bytes and is not a text settings file."});
    // Empty input counts as UTF-8, so a missing file, loaded as empty content, starts out as
    // EightBit. When the code page gives no text, the bytes are likewise kept unchanged as
    // EightBit.
    if (!IsUtf8(bytes)) {
        if (std::optional<std::string> text = FromAnsiCodePage(bytes))
            return DecodedText{Encoding::AnsiCodePage, std::move(*text)};
    }
    return DecodedText{Encoding::EightBit, std::string(bytes)};
}

Result<std::string> Encode(Encoding encoding, std::string_view text)
{
    switch (encoding) {
    case Encoding::Utf16Le: return EncodeUtf16Le(text);
    case Encoding::AnsiCodePage: return ToAnsiCodePage(text);
    case Encoding::EightBit: break;
    }
    // Not checked for UTF-8, because EightBit text may hold bytes in some other encoding.
    return std::string(text);
}

}  // namespace profile
