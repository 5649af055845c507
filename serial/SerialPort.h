#pragma once

// A serial device opened for this program alone, over Linux termios and ioctl (SerialPortPosix.cpp)
// or Win32's communications functions (SerialPortWin32.cpp). The port is opened non-blocking so that
// neither opening a device that waits for a carrier nor reading ever holds up the user interface.

#include "platform/Result.h"
#include "serial/PortOpenFailure.h"
#ifdef _WIN32
#include "platform/UniqueHandle.h"
#else
#include "serial/LineErrorMarksPosix.h"
#include "platform/UniqueFd.h"

#include <sys/types.h>
#endif

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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
    // What a window waits on: the port's HANDLE.
    using Handle = void*;
    using OwnedHandle = UniqueHandle;
    // What a device is told apart by: the handle it was opened as.
    using Device = void*;
#else
    // What a window watches for readability: the file descriptor.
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

    // The device path it was opened by.
    const std::string& Path() const noexcept { return path_; }

    bool IsOpen() const noexcept { return fd_.Valid(); }

    // The descriptor, for watching it for readability; -1 when not open. It stays ours.
    Handle NativeHandle() const noexcept { return fd_.Get(); }

    // Applies the line settings as a raw, binary line that marks line errors (see Read); every
    // termios field that the settings do not speak of keeps the value the driver reported. False
    // when the driver refused them.
    bool Configure(const LineSettings& settings);

    // Sets the DTR and RTS modem lines. Devices without modem lines refuse this, which is harmless.
    void SetModemLines(bool dtr, bool rts);

    // The number of received bytes waiting to be read, or nothing when the device has gone away
    // (an adapter unplugged, the other side of a pseudo-terminal closed).
    std::optional<std::size_t> QueuedBytes();

    struct Received {
        std::size_t read;  // what was taken off the line, marks included; 0 when nothing came
        std::size_t size;  // the bytes at the front of the buffer once the marks are out
        bool lineError;    // a break, a framing or a parity error came among them, and was left out
    };

    // Reads what is already waiting, at most buffer.size() bytes of the line as the driver queued
    // it; never waits.
    Received Read(std::span<std::uint8_t> buffer);

    void Close() noexcept;

private:
    SerialPort(OwnedHandle fd, std::string path) noexcept : fd_(std::move(fd)), path_(std::move(path)) { }

    OwnedHandle fd_;
    std::string path_;
#ifdef _WIN32
    // A line error that ClearCommError reported while bytes were queued: it belongs to the bytes of
    // the next read. Windows says that an error came, not which byte had it.
    bool lineErrorPending_ = false;
#else
    void ReleaseHungUpExclusivity() noexcept;

    LineErrorMarks marks_;
#endif
};
