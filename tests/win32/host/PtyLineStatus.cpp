// Loaded into Wine (LD_PRELOAD) for the tests that wait for a port's bytes the way the program does.
// Wine's WaitCommEvent asks the Unix device for its interrupt counters (TIOCGICOUNT), its line
// status (TIOCSERGETLSR) and its modem lines (TIOCMGET), and gives up at once on a device that
// has none: a pseudo-terminal answers "Inappropriate ioctl for device" to all three. Here a
// pseudo-terminal answers them as a quiet UART would: no line events counted, the transmitter
// empty, no modem line up. Wine then learns of received bytes from the input queue, as on a real
// port. A pseudo-terminal whose other side has gone keeps failing, as a vanished device does.
// Every other device and request goes to the C library untouched.

#include <dlfcn.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

using IoctlFunction = int (*)(int, unsigned long, ...);

IoctlFunction RealIoctl()
{
    static const auto real = reinterpret_cast<IoctlFunction>(::dlsym(RTLD_NEXT, "ioctl"));
    return real;
}

// A terminal whose other side is still there: the pseudo-terminal of a reader that is plugged in.
bool LiveTerminal(int fd)
{
    if (::isatty(fd) == 0)
        return false;
    pollfd status{.fd = fd, .events = POLLIN, .revents = 0};
    return ::poll(&status, 1, 0) >= 0 && (status.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

bool Answer(unsigned long request, void* result)
{
    switch (request) {
    case TIOCGICOUNT: std::memset(result, 0, sizeof(serial_icounter_struct)); return true;
    case TIOCSERGETLSR: *static_cast<unsigned*>(result) = TIOCSER_TEMT; return true;
    case TIOCMGET: *static_cast<int*>(result) = 0; return true;
    default: return false;
    }
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);

    const int saved = errno;
    const int result = RealIoctl()(fd, request, argument);
    if (result == 0 || errno != ENOTTY || argument == nullptr)
        return result;
    if (request != TIOCGICOUNT && request != TIOCSERGETLSR && request != TIOCMGET)
        return result;
    if (!LiveTerminal(fd)) {
        errno = EIO;
        return -1;
    }
    Answer(request, argument);
    errno = saved;
    return 0;
}
