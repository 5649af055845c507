#include "profile/AnsiCodePage.h"

namespace profile {

// 8-bit bytes are used as they are: the files and names they came from have no one code page here.

std::optional<std::string> FromAnsiCodePage(std::string_view) { return std::nullopt; }

std::optional<std::string> ToAnsiCodePage(std::string_view) { return std::nullopt; }

}  // namespace profile
