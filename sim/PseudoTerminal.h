#pragma once

// A pseudo-terminal standing in for a card reader's serial port: the program opens its device side
// by path, and whoever plays the reader (the simulator, a test, the benchmark) writes to the other
// side. The one stand-in for the reader's line everywhere it is needed.

#include "platform/Result.h"
#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class PseudoTerminal {
public:
    struct Setup {
        // A raw 2400 bit/s 8N1 line from the start, as the reader's is; otherwise the line is as the
        // kernel makes a fresh terminal, and it is the program's to set up.
        bool rawReaderLine = false;
        // A write that finds the device side's queue full fails at once instead of waiting, so
        // that an unread line costs a code, not a hang.
        bool writesFailWhenFull = false;
    };

    // Opens a new pseudo-terminal, or says why it cannot.
    static Result<PseudoTerminal> Open(Setup setup);

    // Opens one with the kernel's fresh line; throws std::runtime_error when it cannot.
    PseudoTerminal();

    // The device path to give the program as its port, e.g. /dev/pts/7.
    const std::string& DevicePath() const { return devicePath_; }

    // The device side as we hold it; termios settings and the received queue are the device's.
    int DeviceFd() const { return device_.Get(); }

    // The side the reader's bytes are written to.
    int MasterFd() const { return master_.Get(); }

    // Sends bytes as the reader would, all of them; throws when the line takes no more.
    void Send(std::span<const std::uint8_t> bytes) const;
    void Send(std::initializer_list<std::uint8_t> bytes) const;

    // Waits (bounded) until the device side holds at least `count` received bytes.
    bool WaitUntilQueued(std::size_t count) const;

    // What the program sent towards the reader within the given time.
    std::vector<std::uint8_t> ReceivedFromProgram(int waitMilliseconds) const;

    // True while some program holds the device side exclusively, as the program does while it is
    // connected.
    bool HeldExclusively() const;

    // Drops whatever the device side has received and nobody has read.
    void DiscardUnread() const;

    // The reader goes away, as an unplugged adapter would. Our own device side closes too.
    void Vanish();

private:
    PseudoTerminal(UniqueFd master, UniqueFd device, std::string devicePath);
    static PseudoTerminal OpenOrThrow();

    UniqueFd master_;
    // Held open by us as well, so that the line lives on between the program's opens: with no
    // device side open, the master side reads as hung up. It is also how the device side's
    // settings and queue are looked at. The program does not count us as another program with its
    // port open: we hold the master side too, and so are the reader's end of the line.
    UniqueFd device_;
    std::string devicePath_;
};
