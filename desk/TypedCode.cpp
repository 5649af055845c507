/*
 * Turns card bytes into the text of a chosen form, and maps forms to and from their settings
 * names. CodeFormNamed searches through CodeFormName, so one list of names serves both directions.
 */
#include "desk/TypedCode.h"

#include "link/PrintedCardNumber.h"

#include <algorithm>
#include <cctype>

std::string_view CodeFormName(CodeForm form)
{
    switch (form) {
    case CodeForm::Hex:
        return "hex";
    case CodeForm::Decimal:
        return "dec";
    case CodeForm::Facility26:
        return "w26";
    }
    return {};
}

std::optional<CodeForm> CodeFormNamed(std::string_view name)
{
    // Only the given name is lowered, so known names must be lower case: "W26" matches "w26".
    const auto sameLetters = [name](std::string_view known) {
        return std::ranges::equal(name, known, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    };
    for (const CodeForm form : AllCodeForms) {
        if (sameLetters(CodeFormName(form)))
            return form;
    }
    return std::nullopt;
}

std::string TypedCode(std::span<const std::uint8_t, CardCodeLength> code, CodeForm form)
{
    switch (form) {
    case CodeForm::Hex: {
        std::string text = FormatCardCode(code);
        // "04 A1 3C 7F 22 " becomes "04A13C7F22".
        std::erase(text, ' ');
        return text;
    }
    case CodeForm::Decimal:
        return PrintedNumberOf(code).decimal;
    case CodeForm::Facility26:
        return PrintedNumberOf(code).facilityCard;
    }
    return {};
}
