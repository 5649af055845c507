#include "desk/PortChoice.h"

#include <utility>

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// The length of the UTF-8 character at the start of `text`, or 0 when it starts with no such
// character: overlong forms, surrogates and values beyond U+10FFFF are none.
std::size_t Utf8CharacterLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    if (first < 0x80)
        return 1;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        value = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        value = first & 0x0Fu;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        value = first & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        value = (value << 6) | (byte(i) & 0x3Fu);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (overlong || surrogate || value > 0x10FFFF)
        return 0;
    return length;
}

}  // namespace

std::string ShownAsUtf8(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = Utf8CharacterLength(text);
        if (length == 0) {
            shown += ReplacementCharacter;
            text.remove_prefix(1);
        } else {
            shown += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return shown;
}

PortChoice::PortChoice(ListPorts listPorts)
    : listPorts_(listPorts ? std::move(listPorts) : ListPorts([] { return ListPortsToOffer(); }))
{
}

void PortChoice::Offer(std::string portName)
{
    offeredText_ = ShownAsUtf8(portName);
    offeredName_ = std::move(portName);
    if (Result<std::vector<ListedPort>> ports = listPorts_())
        ports_ = std::move(*ports);
}

std::string PortChoice::FieldNote(std::string_view fieldText) const
{
    if (fieldText != offeredText_ || offeredText_ == offeredName_)
        return {};
    return "Nazwa zawiera bajty, których nie można wyświetlić (nie jest tekstem UTF-8); pozostawiona bez "
           "zmian zostanie zachowana bajt w bajt.";
}

std::string PortChoice::Chosen(std::string_view fieldText) const
{
    return fieldText == offeredText_ ? offeredName_ : std::string(fieldText);
}
