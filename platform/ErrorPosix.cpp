/*
 * Words an errno value through the standard library's generic category, leaving the detail empty.
 */
#include "platform/Error.h"

#include <system_error>

Error SystemError(int code) { return Error{std::generic_category().message(code), {}, code}; }
