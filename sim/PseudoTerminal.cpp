#include "PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::optional<PseudoTerminal> PseudoTerminal::Open(std::string& error)
{
    // Non-blocking, so that a full input queue on the device side costs a code, not a hang.
    UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!master.Valid()) {
        error = SystemError("posix_openpt");
        return std::nullopt;
    }
    if (::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0) {
        error = SystemError("grantpt/unlockpt");
        return std::nullopt;
    }
    char name[128];
    if (::ptsname_r(master.Get(), name, sizeof name) != 0) {
        error = SystemError("ptsname_r");
        return std::nullopt;
    }
    UniqueFd device(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!device.Valid()) {
        error = SystemError(name);
        return std::nullopt;
    }

    // A fresh pseudo-terminal echoes and edits lines; a reader's line is raw bytes in both ways.
    termios line{};
    if (::tcgetattr(device.Get(), &line) != 0) {
        error = SystemError("tcgetattr");
        return std::nullopt;
    }
    ::cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&line, B2400);
    ::cfsetospeed(&line, B2400);
    if (::tcsetattr(device.Get(), TCSANOW, &line) != 0) {
        error = SystemError("tcsetattr");
        return std::nullopt;
    }
    return PseudoTerminal(std::move(master), std::move(device), name);
}

bool PseudoTerminal::HeldExclusively() const
{
    int exclusive = 0;
    return ::ioctl(device_.Get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

void PseudoTerminal::DiscardUnread() const { ::tcflush(device_.Get(), TCIFLUSH); }
