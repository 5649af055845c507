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

    // Opens the named port with the reader's fixed line settings. True when the port was opened
    // and configured; otherwise nothing changes and `failure`, when given, says why.
    bool OpenPort(PortOpenFailure* failure = nullptr);

    void ClosePort() noexcept;

    // True when the port name names something that exists at this moment; a cheap look that opens
    // nothing.
    bool PortPresent() const;

    // Takes in every byte waiting on the open port, noting `now` as the time it arrived: the first
    // card code's worth of bytes after a quiet line are kept for the next tick, and the rest of a
    // burst that a tick has cut is dropped. Called as soon as the port has something to read, so
    // that arrival times are known to the moment; never waits.
    Arrival ReceiveArrivedBytes(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

    // One reception tick: takes in what is waiting and, once a card code's worth of bytes has
    // come, returns it as card-code text. When the line has not yet been quiet for QuietGap, the
    // reader may still be sending whatever that code was part of (a repeat, a terminator, a
    // flood): the rest of that burst is dropped as it comes, and the next code begins after the
    // line has rested.
    PollResult PollReceiver(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    // What has come of the code being received; a port that opens starts it afresh.
    struct Reception {
        std::array<std::uint8_t, CardCodeLength> code{};
        // Bytes of `code` that have come so far.
        std::size_t kept = 0;
        // When bytes last came.
        std::optional<std::chrono::steady_clock::time_point> lastArrival;
        // A tick took a code while its burst went on.
        bool droppingBurst = false;
    };

    std::string portName_ = BuiltInPortName;
    SerialPort port_;
    Reception reception_;
    // Bigger queues are read in pieces of this size.
    std::array<std::byte, 2048> receiveBuffer_{};
};
