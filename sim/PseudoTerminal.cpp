/*
 * Makes a pseudo-terminal pair and keeps both ends: bytes written to the master arrive in the
 * device side's input queue, where a program reads them, and what the program writes is read back
 * from the master. Open does the whole set-up and reports failure as a Result; the default
 * constructor goes through it and throws instead. The queue, the exclusive flag and the line
 * settings are reached through our own device descriptor.
 */
#include "PseudoTerminal.h"

#include "CallFailure.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

PseudoTerminal::PseudoTerminal(UniqueFd master, UniqueFd device, std::string devicePath)
    : master_(std::move(master)), device_(std::move(device)), devicePath_(std::move(devicePath))
{
}

Result<PseudoTerminal> PseudoTerminal::Open(Setup setup)
{
    const int masterFlags = O_RDWR | O_NOCTTY | O_CLOEXEC | (setup.writesFailWhenFull ? O_NONBLOCK : 0);
    UniqueFd master(::posix_openpt(masterFlags));
    if (!master.Valid())
        return Failure(CallFailure("posix_openpt"));
    // Both calls must succeed before the device side can be opened by its path.
    if (::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0)
        return Failure(CallFailure("grantpt/unlockpt"));
    char name[128];
    if (::ptsname_r(master.Get(), name, sizeof name) != 0)
        return Failure(CallFailure("ptsname_r"));
    UniqueFd device(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!device.Valid())
        return Failure(CallFailure(name));

    if (setup.rawReaderLine) {
        // A fresh pseudo-terminal echoes and edits lines; a reader's line is raw bytes both ways.
        termios line{};
        // The current settings are read first, so that the changes below touch only their own
        // fields.
        if (::tcgetattr(device.Get(), &line) != 0)
            return Failure(CallFailure("tcgetattr"));
        ::cfmakeraw(&line);
        // CLOCAL ignores the modem control lines, and CREAD lets the line receive.
        line.c_cflag |= CLOCAL | CREAD;
        ::cfsetispeed(&line, B2400);
        ::cfsetospeed(&line, B2400);
        if (::tcsetattr(device.Get(), TCSANOW, &line) != 0)
            return Failure(CallFailure("tcsetattr"));
    }
    return PseudoTerminal(std::move(master), std::move(device), name);
}

PseudoTerminal::PseudoTerminal() : PseudoTerminal(OpenOrThrow()) {}

PseudoTerminal PseudoTerminal::OpenOrThrow()
{
    Result<PseudoTerminal> opened = Open({});
    if (!opened)
        throw std::runtime_error("cannot open a pseudo-terminal: " + ErrorLine(opened.Error()));
    return std::move(*opened);
}

void PseudoTerminal::Send(std::span<const std::uint8_t> bytes) const
{
    while (!bytes.empty()) {
        // A write may take only part of the bytes: if 3 of 5 go, the span shrinks to the last 2
        // and the loop writes those. A throw can therefore come after some bytes are already sent.
        const ssize_t written = ::write(master_.Get(), bytes.data(), bytes.size());
        if (written <= 0)
            throw std::runtime_error(ErrorLine(CallFailure("write to the pseudo-terminal")));
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

void PseudoTerminal::Send(std::initializer_list<std::uint8_t> bytes) const
{
    Send(std::span(bytes.begin(), bytes.size()));
}

bool PseudoTerminal::WaitUntilQueued(std::size_t count) const
{
    // The kernel hands bytes from one side to the other asynchronously, usually within
    // microseconds: a benchmark waits for every code, so the first looks only yield.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int look = 0; std::chrono::steady_clock::now() < deadline; ++look) {
        int queued = 0;
        // FIONREAD only counts the queue and takes nothing from it, so the program can still read
        // the bytes.
        if (::ioctl(device_.Get(), FIONREAD, &queued) == 0 && static_cast<std::size_t>(queued) >= count)
            return true;
        if (look < 1000)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::vector<std::uint8_t> PseudoTerminal::ReceivedFromProgram(int waitMilliseconds) const
{
    std::vector<std::uint8_t> received;
    pollfd readable{.fd = master_.Get(), .events = POLLIN, .revents = 0};
    // The wait starts afresh after each chunk, so it limits the silence between chunks rather than
    // the whole call.
    while (::poll(&readable, 1, waitMilliseconds) > 0 && (readable.revents & POLLIN) != 0) {
        std::uint8_t chunk[256];
        const ssize_t got = ::read(master_.Get(), chunk, sizeof chunk);
        if (got <= 0)
            break;
        received.insert(received.end(), chunk, chunk + got);
    }
    return received;
}

bool PseudoTerminal::HeldExclusively() const
{
    int exclusive = 0;
    // The exclusive flag belongs to the terminal, not to one descriptor, so ours sees what the
    // program set. A failed ioctl counts as not held.
    return ::ioctl(device_.Get(), TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

void PseudoTerminal::DiscardUnread() const { ::tcflush(device_.Get(), TCIFLUSH); }

void PseudoTerminal::Vanish()
{
    // Both descriptors are given up for good, so the methods that use them have no line to work on
    // afterwards; only the path text remains.
    device_.Reset();
    master_.Reset();
}
