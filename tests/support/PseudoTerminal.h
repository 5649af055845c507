#pragma once

// A pseudo-terminal standing in for a card reader: the port under test opens its device side by
// path, and the test plays the reader on the other side.

#include "platform/UniqueFd.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class PseudoTerminal {
public:
    PseudoTerminal();

    // The path to give the program as its port name.
    const std::string& DevicePath() const { return path_; }

    // The device side as the test holds it; termios settings and the queue are the device's.
    int DeviceFd() const { return device_.Get(); }

    // Sends bytes as the reader would.
    void Send(std::span<const std::uint8_t> bytes);
    void Send(std::initializer_list<std::uint8_t> bytes);

    // Waits (bounded) until the device side holds at least `count` received bytes.
    bool WaitUntilQueued(std::size_t count);

    // What the program sent towards the reader within the given time.
    std::vector<std::uint8_t> ReceivedFromProgram(int waitMilliseconds);

    // The reader goes away, as an unplugged adapter would. The test's own device side closes too.
    void Vanish();

private:
    UniqueFd reader_;  // the master side
    UniqueFd device_;  // the slave side, kept open so that the line lives between the program's opens
    std::string path_;
};
