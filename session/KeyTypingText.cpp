/*
 * Wraps a reason in the typers' common error, and refuses text at its first character outside
 * printable ASCII.
 */
#include "session/KeyTypingText.h"

Error CannotType(std::string why)
{
    return Error{.text = "Unable to type into the active window", .detail = std::move(why), .systemCode = 0};
}

Result<void> CheckTypable(std::string_view text)
{
    for (char character : text) {
        // Bytes of non-ASCII UTF-8 fail either way: negative where char is signed, above '~' where
        // it is unsigned.
        if (character < ' ' || character > '~')
            return Failure(CannotType("Kod zawiera znak, którego program nie umie wpisać."));
    }
    return {};
}
