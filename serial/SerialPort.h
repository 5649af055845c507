#pragma once

// A serial device opened for this program alone, through the system's own serial interface
// (SerialPortPosix.cpp, SerialPortWin32.cpp). The port is opened so that neither opening a device
// that waits for a carrier nor reading ever holds up the user interface.

#include "platform/Result.h"
#include "serial/PortOpenFailure.h"
#ifdef _WIN32
#include "platform/UniqueHandle.h"
#else
#include "platform/UniqueFd.h"

#include <sys/types.h>
#endif

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

enum class Parity { None, Odd, Even };
enum class StopBits { One, Two };

struct LineSettings {
    unsigned baudRate;
    int dataBits;  // 5 to 8
    Parity parity;
    StopBits stopBits;
    bool hardwareFlowControl;
    bool softwareFlowControl;
};

class SerialPort {
public:
#ifdef _WIN32
    // A HANDLE: the port's, or an event's.
    using Handle = void*;
    using OwnedHandle = UniqueHandle;
    // What a device is told apart by: the handle it was opened as.
    using Device = void*;
#else
    // A file descriptor.
    using Handle = int;
    using OwnedHandle = UniqueFd;
    // What a device is told apart by: its device number, which the node a name leads to reports
    // before it is opened and the descriptor after.
    using Device = dev_t;
#endif

    // Whether the device a port name leads to is the one to take.
    using DeviceCheck = std::function<bool(Device)>;

    SerialPort() = default;  // not open
    ~SerialPort();
    SerialPort(SerialPort&&) noexcept = default;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the port with the given name (see SerialDevicePath) for reading and writing, held
    // exclusively. Fails, saying why, for anything that is not a serial port or a pseudo-terminal's
    // device side, and for a port that another program, or another copy of this one, already has
    // open.
    static Result<SerialPort, PortOpenFailure> Open(std::string_view portName);

    // Opens the port as above, but only a device that `wanted` accepts. It is asked last of the
    // device opened, before anything on it is changed or held (on Linux first also of the device
    // the name leads to, as opening a serial port raises its modem lines); a device it refuses is
    // let go as it was, and the open fails as OtherDevice.
    static Result<SerialPort, PortOpenFailure> Open(std::string_view portName, const DeviceCheck& wanted);

    // The name the port was opened by: its device path on Linux (see SerialDevicePath), the name
    // as given on Windows.
    const std::string& Path() const noexcept { return path_; }

    bool IsOpen() const noexcept { return handle_.Valid(); }

    // The open device as the system knows it; an invalid handle when not open. It stays ours.
    Handle NativeHandle() const noexcept { return handle_.Get(); }

    // What a window waits on to learn that the port has something to say (bytes, a line error,
    // the device gone), then looks with QueuedBytes(); it stays ours, and is invalid when the port is
    // not open. What it is, and whether a look must re-arm it, is the system's business (see
    // SerialPortPosix.cpp, SerialPortWin32.cpp). A port that cannot be waited on keeps it signalled
    // for good: a window must then pace its looks itself.
    Handle WatchHandle() const noexcept;

    // False while the port is not open, and once it has shown that it cannot be waited on.
    bool CanWaitForEvents() const noexcept;

    // Applies the line settings as a raw, binary line that reports line errors (see Read); every
    // setting of the line that `settings` does not speak of keeps the value the driver reported.
    // Fails, saying why, when the settings cannot be asked for or the driver refused them.
    Result<void> Configure(const LineSettings& settings);

    // Sets the DTR and RTS modem lines. Devices without modem lines refuse this, which a caller
    // that only wants them low may take as done.
    Result<void> SetModemLines(bool dtr, bool rts);

    // The number of received bytes waiting to be read. Fails when the device has gone away (an
    // adapter unplugged, the other side of a pseudo-terminal closed). Starts the next wait for the
    // port's events (see WatchHandle) before it counts, where the system needs that.
    Result<std::size_t> QueuedBytes();

    struct Received {
        std::size_t read;  // what was taken off the line, marks included; 0 when nothing came
        std::size_t size;  // the bytes at the front of the buffer once the marks are out
        bool lineError;    // a line error (a break, a framing or parity error) came among them
    };

    // Reads what is already waiting, at most buffer.size() bytes of the line as the driver queued
    // it; never waits. Nothing waiting is no failure (read is 0); the read itself failing is.
    Result<Received> Read(std::span<std::uint8_t> buffer);

    void Close() noexcept;

private:
    // What the port keeps between its looks and reads, as the system needs (see SerialPortPosix.cpp,
    // SerialPortWin32.cpp); on the heap, where the system may write into it while a wait is
    // pending, so that moving the port does not move it.
    struct LineState;
    struct LineStateDeleter {
        void operator()(LineState* state) const noexcept;
    };

    SerialPort(OwnedHandle handle, std::string path) noexcept;

    OwnedHandle handle_;
    std::string path_;
    std::unique_ptr<LineState, LineStateDeleter> state_;
};
