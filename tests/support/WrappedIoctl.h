#pragma once

// For test executables linked with -Wl,--wrap=ioctl: every ioctl() of the program under test goes
// through the hook a test sets. The hook answers a request itself (its result, with errno set as
// needed) or lets it through to the real ioctl() by returning nothing.

#include <functional>
#include <optional>

using IoctlHook = std::function<std::optional<int>(unsigned long request, void* argument)>;

// The hook in force from now on; an empty one lets every request through.
void SetIoctlHook(IoctlHook hook);
