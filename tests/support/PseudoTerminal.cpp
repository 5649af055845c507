/*
 * Opens a pseudo-terminal pair and plays the reader's side of it. Send returns once the bytes are
 * written, which does not mean that they have reached the device side; WaitUntilQueued is the call
 * to make before relying on that.
 */
#include "PseudoTerminal.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    int reader = -1;
    int device = -1;
    if (::openpty(&reader, &device, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    reader_.Reset(reader);
    device_.Reset(device);
    // ttyname returns a buffer that later calls may overwrite; the string keeps a copy.
    path_ = ::ttyname(device);
}

void PseudoTerminal::Send(std::span<const std::uint8_t> bytes)
{
    // write may take only part of the bytes, so the span moves on by what was taken.
    while (!bytes.empty()) {
        const ssize_t written = ::write(reader_.Get(), bytes.data(), bytes.size());
        if (written <= 0)
            throw std::runtime_error("write to the pseudo-terminal failed");
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

void PseudoTerminal::Send(std::initializer_list<std::uint8_t> bytes)
{
    Send(std::span(bytes.begin(), bytes.size()));
}

bool PseudoTerminal::WaitUntilQueued(std::size_t count)
{
    // The kernel hands bytes from one side to the other asynchronously.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        int queued = 0;
        // FIONREAD only counts the queued bytes; they stay there for the program to read.
        if (::ioctl(device_.Get(), FIONREAD, &queued) == 0 && static_cast<std::size_t>(queued) >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::vector<std::uint8_t> PseudoTerminal::ReceivedFromProgram(int waitMilliseconds)
{
    std::vector<std::uint8_t> received;
    pollfd readable{.fd = reader_.Get(), .events = POLLIN, .revents = 0};
    // The wait starts again for each chunk, so it bounds the silence, not the total: with 50,
    // chunks 40 ms apart keep the loop going.
    while (::poll(&readable, 1, waitMilliseconds) > 0 && (readable.revents & POLLIN) != 0) {
        std::uint8_t chunk[256];
        const ssize_t got = ::read(reader_.Get(), chunk, sizeof chunk);
        if (got <= 0)
            break;
        received.insert(received.end(), chunk, chunk + got);
    }
    return received;
}

void PseudoTerminal::Vanish()
{
    // Once the reader side is closed, a program that still has the device open sees a hang-up.
    device_.Reset();
    reader_.Reset();
}
