#pragma once

// A pseudo-terminal whose device side stands in for the card reader's serial port.

#include "platform/UniqueFd.h"

#include <optional>
#include <string>

class PseudoTerminal {
public:
    // Opens a new pseudo-terminal with a raw 2400 bit/s 8N1 line; the error text when it cannot.
    static std::optional<PseudoTerminal> Open(std::string& error);

    // The device path to give the program as its port, e.g. /dev/pts/7.
    const std::string& DevicePath() const { return devicePath_; }

    // The side we write the reader's bytes to.
    int Master() const { return master_.Get(); }

    // True while some program holds the device side exclusively, as the program under test does
    // while it is connected.
    bool HeldExclusively() const;

    // Drops whatever the device side has received and nobody has read.
    void DiscardUnread() const;

private:
    PseudoTerminal(UniqueFd master, UniqueFd device, std::string devicePath)
        : master_(std::move(master)), device_(std::move(device)), devicePath_(std::move(devicePath))
    {
    }

    UniqueFd master_;
    // Held open by us as well, so that the line does not hang up whenever the program disconnects.
    UniqueFd device_;
    std::string devicePath_;
};
