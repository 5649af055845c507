/*
 * Passes each wrapped ioctl() to a replaceable hook, and on to the real call when the hook is
 * empty or gives no answer.
 */
#include "support/WrappedIoctl.h"

#include <cstdarg>
#include <utility>

namespace {

IoctlHook& Hook()
{
    // Built on first use, so it is ready even for calls made during static initialisation.
    static IoctlHook hook;
    return hook;
}

}  // namespace

void SetIoctlHook(IoctlHook hook) { Hook() = std::move(hook); }

extern "C" int __real_ioctl(int fd, unsigned long request, ...);

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (Hook()) {
        if (const std::optional<int> answer = Hook()(request, argument))
            return *answer;
    }
    return __real_ioctl(fd, request, argument);
}
