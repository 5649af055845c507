#pragma once

#include "link/CardCode.h"
#include "link/ReaderPorts.h"
#include "link/Reception.h"
#include "serial/PortOpenFailure.h"
#include "platform/Result.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// The card reader on its serial port: which port it is on, the port while it is open, and the
// card code being received from it. Closing happens at the latest when the reader goes, so that a
// program that ends while connected lets go of the port on its way out.
class CardReader {
public:
    using Clock = Reception::Clock;

    // The port the reader is on until told otherwise.
    static constexpr const char* BuiltInPortName = "COM4";

    // The reader is looked for among `ports`, which must outlive it.
    explicit CardReader(ReaderPorts& ports = SystemPorts()) : ports_(ports) {}
    CardReader(const CardReader&) = delete;
    CardReader& operator=(const CardReader&) = delete;

    // The system's own serial ports, for readers that are not told otherwise.
    static ReaderPorts& SystemPorts();

    // The name of the serial port to open (see SerialDevicePath); a new name is used by the next
    // open.
    const std::string& PortName() const noexcept { return portName_; }
    void SetPortName(std::string name) { portName_ = std::move(name); }

    // How the reader ends its codes, when the settings say so; each open starts from it, and the
    // reception may learn a terminator from a held card.
    void SetCodeEnd(CodeEnd end) noexcept { codeEnd_ = end; }

    // True exactly while the port is open.
    bool IsOpen() const noexcept { return port_ != nullptr; }

    // What to wait on to learn that the open port has something to say (see ReaderPort).
    SerialPort::Handle WatchHandle() const noexcept { return port_->WatchHandle(); }

    // Opens the named port with the reader's line at `now`; when it cannot, nothing changes and
    // the failure says why.
    Result<void, PortOpenFailure> OpenPort(Clock::time_point now = Clock::now());

    // Opens the port as OpenPort does, but only when the name leads to the device `device`
    // identifies; any other device is left as it was.
    Result<void, PortOpenFailure> OpenPortOnDevice(const SerialDeviceIdentity& device,
                                                   Clock::time_point now = Clock::now());

    void ClosePort() noexcept { port_.reset(); }

    // What identifies the device the open port is on, as read from it at the open; nothing while
    // closed or when nothing does.
    std::optional<SerialDeviceIdentity> Device() const { return port_ ? port_->Device() : std::nullopt; }

    // One look at the open port at `now`: takes in every byte waiting there (see Reception for
    // what becomes of them), and hands out the card code, as text, when this look proved one (it
    // saw the line rest behind a code, or took a held card's second repeat). Called as soon as the port has
    // something to read, so that the moments bytes come are known as closely as can be, and when
    // NextLookDue() says; never waits.
    PollResult PollReceiver(Clock::time_point now = Clock::now());

    // The program was held up for a time it cannot know: see Reception::HeldUp().
    void HeldUp() noexcept { reception_.HeldUp(); }

    // What comes now belongs to a burst that cannot be a code: it need not be looked at as it
    // comes, only once the line may have rested (NextLookDue()).
    bool DroppingBurst() const noexcept { return IsOpen() && reception_.DroppingBurst(); }

    // When the port should next be looked at even if nothing arrives: the moment a look that finds
    // nothing would show that the line has rested. Nothing while the port is closed or the line
    // is known to be at rest, so an idle line costs no looks.
    std::optional<Clock::time_point> NextLookDue() const;

private:
    Found ReceiveArrivedBytes(Clock::time_point now);
    Result<void, PortOpenFailure> TakePort(Result<std::unique_ptr<ReaderPort>, PortOpenFailure> port,
                                           Clock::time_point now);

    ReaderPorts& ports_;
    std::string portName_ = BuiltInPortName;
    CodeEnd codeEnd_ = CodeEnd::Unknown;
    std::unique_ptr<ReaderPort> port_;
    Reception reception_{Clock::time_point{}};
    // Bigger queues are read in pieces of this size.
    std::array<std::uint8_t, 2048> receiveBuffer_{};
};
