#pragma once

// What the error box shows, the same in both windows: under the program's name, the error's text as
// its message, and below that its detail, as it is.

#include "platform/Error.h"

#include <exception>
#include <string>
#include <string_view>

struct ErrorBoxContent {
    std::string title;
    std::string message;
    // Empty when the error says no more.
    std::string detail;
};

ErrorBoxContent ErrorBoxContentOf(const Error& error);

// The message as the box shows it: a full stop is added when the last character sorts after ".",
// so a message that ends in "!" or "," or a full stop of its own keeps its end. The full stop rule
// belongs to the message alone: the detail is shown as it is.
std::string ErrorBoxMessage(std::string_view text);

// What escaped an event handler, as an error to show: the message and detail of a DetailedError,
// the message of any other exception, and for anything else "Unknown error".
Error CaughtError(std::exception_ptr caught);
