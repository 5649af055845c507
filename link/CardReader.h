#pragma once

#include "link/CardCode.h"
#include "link/Reception.h"
#include "platform/PortOpenFailure.h"
#include "platform/SerialPort.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// The card reader on its serial port: which port it is on, the port while it is open, and the
// card code being received from it. Closing happens at the latest when the reader goes, so that a
// program that ends while connected lets go of the port on its way out.
class CardReader {
public:
    // The port the reader is on until told otherwise.
    static constexpr const char* BuiltInPortName = "COM4";

    CardReader() = default;
    CardReader(const CardReader&) = delete;
    CardReader& operator=(const CardReader&) = delete;

    // The name of the serial port to open (see SerialDevicePath); a new name is used by the next
    // open.
    const std::string& PortName() const noexcept { return portName_; }
    void SetPortName(std::string name) { portName_ = std::move(name); }

    // True exactly while the port is open.
    bool IsOpen() const noexcept { return port_.IsOpen(); }

    // The open port's descriptor, for watching it for readability; -1 when not open.
    int NativeHandle() const noexcept { return port_.NativeHandle(); }

    using Clock = Reception::Clock;

    // Opens the named port with the reader's fixed line settings, at `now`. True when the port was
    // opened and configured; otherwise nothing changes and `failure`, when given, says why.
    bool OpenPort(Clock::time_point now, PortOpenFailure* failure = nullptr);
    bool OpenPort(PortOpenFailure* failure = nullptr) { return OpenPort(Clock::now(), failure); }

    void ClosePort() noexcept;

    // True when the port name names something that exists at this moment; a cheap look that opens
    // nothing.
    bool PortPresent() const;

    // One look at the open port at `now`: takes in every byte waiting there (see Reception for
    // what becomes of them). Called as soon as the port has something to read, so that the moments
    // bytes come are known as closely as can be, and when NextLookDue() says; never waits.
    Arrival ReceiveArrivedBytes(Clock::time_point now = Clock::now());

    // One reception tick: a look, then the card code, as text, once one has come whole.
    PollResult PollReceiver(Clock::time_point now = Clock::now());

    // When the port should next be looked at even if nothing arrives: the moment a look that finds
    // nothing would show that the line has rested. Nothing while the port is closed or the line
    // is known to be at rest, so an idle line costs no looks.
    std::optional<Clock::time_point> NextLookDue() const;

private:
    std::string portName_ = BuiltInPortName;
    SerialPort port_;
    Reception reception_{Clock::time_point{}};
    // Bigger queues are read in pieces of this size.
    std::array<std::uint8_t, 2048> receiveBuffer_{};
};
