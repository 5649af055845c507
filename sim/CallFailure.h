#pragma once

// The simulator's failures: a system call's, made from errno.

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

