#include "profile/AnsiCodePage.h"

namespace profile {

// 8-bit bytes are used as they are: the files and names they came from have no one code page here.

std::optional<std::string> FromAnsiCodePage(std::string_view) { return std::nullopt; }

Result<std::string> ToAnsiCodePage(std::string_view)
{
    return Failure(Error{.text = "The system has no ANSI code page to save the text in."});
}

}  // namespace profile
