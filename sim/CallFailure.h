#pragma once

// The simulator's failures as it reports them: a system call's, and any of them on one line.

#include "platform/Error.h"

#include <cerrno>
#include <string>

// The call (or the open of the file) `what` has just failed, for the reason errno gives: the
// system's words go in the detail. Called first thing after the call, before errno can change.
inline Error CallFailure(const char* what)
{
    const int code = errno;
    return Error{.text = what, .detail = SystemError(code).text, .systemCode = code};
}

// "text: detail", or the text alone when it says all: a failure on standard error or in an
// exception's message.
inline std::string ErrorLine(const Error& error)
{
    return error.detail.empty() ? error.text : error.text + ": " + error.detail;
}
