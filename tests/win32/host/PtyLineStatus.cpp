// Loaded into Wine (LD_PRELOAD) for the tests that wait for a port's bytes the way the program does.
// Wine's WaitCommEvent asks the Unix device for its interrupt counters (TIOCGICOUNT), its line
// status (TIOCSERGETLSR) and its modem lines (TIOCMGET), and gives up at once on a device that
// has none: a pseudo-terminal answers "Inappropriate ioctl for device" to all three. Here a
// pseudo-terminal answers them as a quiet UART would: no line events counted, the transmitter
// empty, no modem line up. Wine then learns of received bytes from the input queue, as on a real
// port. A pseudo-terminal whose other side has gone keeps failing, as a vanished device does.
//
// A test may also have bytes come just after the program next counts the queue (pty-host's
// AFTERCOUNT). Wine counts with TIOCOUTQ then TIOCINQ (ClearCommError), and a wait looks with
// TIOCGICOUNT, TIOCSERGETLSR, TIOCMGET then TIOCINQ, ending as soon as anything is queued. Such
// bytes are told to a wait that was pending when they came, but not to one begun after them, as on
// a port whose driver tells a wait only of what comes while it is pending (Wine would end it at
// once); bytes that come later are told as usual.
// Every other device and request goes to the C library untouched.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <linux/serial.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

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

// What this thread last asked of a device: tells a count's TIOCINQ from a wait's.
thread_local unsigned long lastRequest = 0;

// Bytes that came just after a count, until a wait tells of them or of what came after them.
struct Unannounced {
    int queued = 0;       // as many as came, and are still queued
    pid_t counter = 0;    // the thread that counted
    bool hidden = false;  // a wait was begun after them
};
std::mutex guard;
Unannounced unannounced;

// The device behind pty-host's link, when `fd` is it.
bool IsTheLine(int fd, const char* link)
{
    struct stat device { };
    struct stat linked { };
    return ::fstat(fd, &device) == 0 && ::stat(link, &linked) == 0 && S_ISCHR(device.st_mode)
        && device.st_rdev == linked.st_rdev;
}

// The bytes pty-host left for the next count, taken so that no other count finds them.
std::string TakeAfterCount(const char* link)
{
    const std::string armed = std::string(link) + ".after-count";
    const std::string taken = armed + "." + std::to_string(::gettid());
    if (::rename(armed.c_str(), taken.c_str()) != 0)
        return {};
    std::string hex;
    if (FILE* file = std::fopen(taken.c_str(), "r")) {
        char buffer[256];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            hex.append(buffer, got);
        std::fclose(file);
    }
    ::unlink(taken.c_str());
    return hex;
}

// Asks pty-host to send the bytes, as the test would.
bool SendThroughHost(const std::string& hex)
{
    const char* port = std::getenv("VORLIN_PTY_HOST");
    if (port == nullptr)
        return false;
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "SEND " + hex + "\n";
    bool sent = connection >= 0
        && ::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && ::write(connection, request.data(), request.size()) == static_cast<ssize_t>(request.size());
    std::string answer;
    for (char c = 0; sent && ::read(connection, &c, 1) == 1 && c != '\n';)
        answer += c;
    if (connection >= 0)
        ::close(connection);
    return sent && answer == "OK";
}

// After a count of `counted`: the bytes pty-host left for it come, and are in the queue before the
// count is answered.
void ArriveAfterCount(int fd, int counted)
{
    const char* link = std::getenv("VORLIN_PTY_LINK");
    if (link == nullptr || !IsTheLine(fd, link))
        return;
    const std::string hex = TakeAfterCount(link);
    if (hex.empty() || !SendThroughHost(hex))
        return;
    const int coming = static_cast<int>(hex.size() / 2);
    // A pseudo-terminal hands written bytes on a moment later.
    int queued = 0;
    for (int tries = 0; tries < 2000 && queued < counted + coming; ++tries) {
        if (RealIoctl()(fd, TIOCINQ, &queued) != 0)
            return;
        if (queued < counted + coming)
            ::usleep(1000);
    }
    const std::lock_guard lock(guard);
    unannounced = {.queued = coming, .counter = ::gettid(), .hidden = false};
}

// What a wait's look at the queue is answered, of `queued` really there.
int AsToldToTheWait(int queued)
{
    const std::lock_guard lock(guard);
    if (unannounced.queued == 0)
        return queued;
    // Waits are begun by the program's thread, and then looked after by one of Wine's.
    if (::gettid() == unannounced.counter)
        unannounced.hidden = true;
    int told = queued;
    if (unannounced.hidden) {
        unannounced.queued = std::min(unannounced.queued, queued);  // those read are gone
        told = queued - unannounced.queued;
    }
    if (told > 0)
        unannounced = {};
    return told;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);

    const unsigned long before = lastRequest;
    lastRequest = request;
    const int saved = errno;
    const int result = RealIoctl()(fd, request, argument);
    if (result == 0 && request == TIOCINQ && argument != nullptr) {
        int* const queued = static_cast<int*>(argument);
        if (before == TIOCOUTQ)
            ArriveAfterCount(fd, *queued);
        else if (before == TIOCMGET)
            *queued = AsToldToTheWait(*queued);
        errno = saved;
        return result;
    }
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
