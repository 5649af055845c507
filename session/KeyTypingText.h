#pragma once

// What both systems' typers share: the error they answer with, and the text they take.

#include "platform/Result.h"

#include <string>
#include <string_view>

// Typing failed, for `why`: one Polish sentence where the reason is the session's, the system's own
// words where a call failed.
Error CannotType(std::string why);

// Done when every character of `text` is printable ASCII, as every form of a code is; otherwise why
// it cannot be typed. Checked before anything is typed, so that nothing of such a text is.
Result<void> CheckTypable(std::string_view text);
