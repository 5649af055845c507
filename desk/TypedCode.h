#pragma once

// The forms in which a code can be typed into another program's window, as the settings file names
// them ([CONFIG] TYPECODE=hex, dec or w26).

#include "link/CardCode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class CodeForm {
    Hex,           // "04A13C7F22": the five bytes, without blanks
    Decimal,       // "2705096482": the last four bytes as the number printed on the card
    Facility26,    // "060,32546": the third byte, a comma, the last two bytes
};

inline constexpr std::array AllCodeForms{CodeForm::Hex, CodeForm::Decimal, CodeForm::Facility26};

// "hex", "dec", "w26".
std::string_view CodeFormName(CodeForm form);

// The form a settings file names, in any case; nothing for any other name.
std::optional<CodeForm> CodeFormNamed(std::string_view name);

// The code written in `form`, as it is typed.
std::string TypedCode(std::span<const std::uint8_t, CardCodeLength> code, CodeForm form);
