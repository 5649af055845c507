/*
 * Decodes one UTF-8 character from the front of a string, and builds a displayable copy by
 * repeating that until the text is used up. Valid characters are copied byte for byte.
 */
#include "desk/Utf8.h"

std::optional<Utf8Character> FirstUtf8Character(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return Utf8Character{lead, 1};
    // The lead byte's form, the bits of the code it carries, and the least code that needs as many
    // bytes (a longer form of a smaller code is no UTF-8).
    struct Form {
        unsigned char mask;
        unsigned char lead;
        std::size_t length;
        char32_t least;
    };
    constexpr Form Forms[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
    const Form* form = nullptr;
    // At most one form fits a lead byte; a continuation byte such as 0x80, or a lead from 0xF8 up,
    // fits none.
    for (const Form& f : Forms) {
        if ((lead & f.mask) == f.lead)
            form = &f;
    }
    if (form == nullptr || text.size() < form->length)
        return std::nullopt;
    // For E2 82 AC the lead leaves 2, the next byte makes it 0x82, and the last gives 0x20AC.
    char32_t code = lead & static_cast<unsigned char>(~form->mask);
    for (std::size_t i = 1; i < form->length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return std::nullopt;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < form->least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return Utf8Character{code, form->length};
}

std::string ShownAsUtf8(std::string_view text)
{
    constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        if (const std::optional<Utf8Character> character = FirstUtf8Character(text)) {
            shown += text.substr(0, character->length);
            text.remove_prefix(character->length);
        } else {
            shown += ReplacementCharacter;
            // Dropping a single byte lets decoding resume right behind a broken start: C5 41 shows
            // as U+FFFD and then "A".
            text.remove_prefix(1);
        }
    }
    return shown;
}
