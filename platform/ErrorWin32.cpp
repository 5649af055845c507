/*
 * Words a Windows error code through SystemErrorText, leaving the detail empty.
 */
#include "platform/Error.h"
#include "platform/Win32Text.h"

#include <cstdint>

Error SystemError(int code) { return Error{SystemErrorText(static_cast<std::uint32_t>(code)), {}, code}; }
