#pragma once

// The ANSI code page: what Windows' profile functions read and write 8-bit text in when it has no
// byte-order mark (1252 in Western Europe, 1250 in Poland, ...). A POSIX system has none.

#include "platform/Result.h"

#include <optional>
#include <string>
#include <string_view>

namespace profile {

// The UTF-8 text of 8-bit bytes in the ANSI code page; nothing where the system has no ANSI code
// page, or where the bytes are not text of that code page that converts back to the same bytes.
std::optional<std::string> FromAnsiCodePage(std::string_view bytes);

// The ANSI code page's bytes for UTF-8 text; refused when the text is not UTF-8 or has a character
// that the code page cannot hold (it is not replaced by a look-alike, as Windows would), and where
// the system has no ANSI code page.
Result<std::string> ToAnsiCodePage(std::string_view text);

}  // namespace profile
