#include "desk/PortFailureText.h"

#include "desk/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Characters that show nothing, or only a blank that is not the ordinary space: controls, format
// characters (zero-width spaces and joiners, direction marks, the byte-order mark, tags), spaces
// of other widths, fillers and variation selectors.
constexpr Range Unseen[] = {
    {0x0000, 0x001F}, {0x007F, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C},
    {0x115F, 0x1160}, {0x1680, 0x1680}, {0x17B4, 0x17B5}, {0x180B, 0x180F}, {0x2000, 0x200F},
    {0x2028, 0x202F}, {0x205F, 0x206F}, {0x2800, 0x2800}, {0x3000, 0x3000}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
};

// Letters and digits drawn like the Latin letters and digits that port names are written in:
// fullwidth forms, Roman numerals, the Kelvin and Ångström signs, mathematical letters and digits,
// and the Cyrillic and Greek letters that look like Latin ones.
constexpr Range LookAlikes[] = {
    {0xFF01, 0xFF5E}, {0x2160, 0x2188}, {0x212A, 0x212B}, {0x1D400, 0x1D7FF},
};
constexpr char32_t LookAlikeLetters[] = {
    // Cyrillic
    0x0405, 0x0406, 0x0408, 0x0410, 0x0412, 0x0415, 0x041A, 0x041C, 0x041D, 0x041E, 0x0420, 0x0421, 0x0422,
    0x0423, 0x0425, 0x0430, 0x0435, 0x043E, 0x0440, 0x0441, 0x0443, 0x0445, 0x0455, 0x0456, 0x0458, 0x04AE,
    0x04BB, 0x04C0, 0x04CF, 0x0501, 0x051A, 0x051B, 0x051C, 0x051D,
    // Greek
    0x0391, 0x0392, 0x0395, 0x0396, 0x0397, 0x0399, 0x039A, 0x039C, 0x039D, 0x039F, 0x03A1, 0x03A4, 0x03A5,
    0x03A7, 0x03BD, 0x03BF,
};

template <std::size_t N>
bool InAny(const Range (&ranges)[N], char32_t code)
{
    return std::any_of(std::begin(ranges), std::end(ranges),
                       [&](const Range& range) { return code >= range.first && code <= range.last; });
}

bool Misleading(char32_t code)
{
    return InAny(Unseen, code) || InAny(LookAlikes, code)
        || std::find(std::begin(LookAlikeLetters), std::end(LookAlikeLetters), code) != std::end(LookAlikeLetters);
}

// "<U+200B>": the code as the Unicode standard writes it, with at least four hex digits.
std::string CodeOf(char32_t code)
{
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string hex;
    for (char32_t rest = code; rest != 0 || hex.size() < 4; rest >>= 4)
        hex.insert(hex.begin(), Digits[rest & 0xF]);
    return "<U+" + hex + ">";
}

// "sleep (PID 12)", "a (PID 12) i b (PID 13)", "a (PID 12), b (PID 13) i c (PID 14)".
std::string Names(const std::vector<PortHolder>& holders)
{
    std::string names;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        if (i > 0)
            names += i + 1 == holders.size() ? " i " : ", ";
        names += holders[i].program + " (PID " + std::to_string(holders[i].pid) + ")";
    }
    return names;
}

}  // namespace

std::string ShownPortName(std::string_view name)
{
    std::string shown;
    while (!name.empty()) {
        const std::optional<Utf8Character> character = FirstUtf8Character(name);
        const std::size_t length = character ? character->length : 1;
        if (character && Misleading(character->code))
            shown += CodeOf(character->code);
        else
            shown += name.substr(0, length);
        name.remove_prefix(length);
    }
    return shown;
}

std::string DescribePortFailure(const PortOpenFailure& failure)
{
    const std::string path = ShownPortName(failure.path);
    switch (failure.problem) {
    case PortOpenProblem::NoName:
        return "Nie podano nazwy portu";
    case PortOpenProblem::Missing:
        return "Urządzenie " + path + " nie istnieje";
    case PortOpenProblem::NoPermission:
        if (failure.group.empty())
            return "Brak uprawnień do " + path;
        return "Brak uprawnień do " + path + ": użytkownik nie należy do grupy " + failure.group;
    case PortOpenProblem::Busy:
        if (failure.holders.empty())
            return "Port " + path + " jest zajęty przez inny program";
        return "Port " + path + " jest zajęty przez " + (failure.holders.size() == 1 ? "program " : "programy ")
               + Names(failure.holders);
    case PortOpenProblem::NotASerialDevice:
        return path + " nie jest portem szeregowym";
    case PortOpenProblem::LineNotConfigured:
        return "Nie można ustawić parametrów linii (2400 bit/s, 8N1) portu " + path;
    case PortOpenProblem::OtherDevice:
        return path + " prowadzi teraz do innego urządzenia";
    case PortOpenProblem::Other:
        break;
    }
    return "Nie można otworzyć " + path + ": " + failure.systemText;
}
