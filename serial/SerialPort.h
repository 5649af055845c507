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
#include <memory>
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
    // The port's HANDLE, or an event's.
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

    // The descriptor or HANDLE of the device; -1 or null when not open. It stays ours.
    Handle NativeHandle() const noexcept { return fd_.Get(); }

    // What a window waits on to learn that the port has something to say (bytes, a line error,
    // the device gone), then looks with QueuedBytes(); it stays ours. On Linux the descriptor,
    // which is readable then. On Windows an event, set when the wait for the port's events
    // (WaitCommEvent) that the last look started has ended; each look starts the next, so the
    // event stays set until then. A port that cannot be waited on (its waits end at once with
    // nothing to tell) keeps the event set for good: a window must then pace its looks itself.
#ifdef _WIN32
    Handle WatchHandle() const noexcept;
    // False once the port has shown that it cannot be waited on.
    bool CanWaitForEvents() const noexcept;
#else
    Handle WatchHandle() const noexcept { return fd_.Get(); }
#endif

    // Applies the line settings as a raw, binary line that marks line errors (see Read); every
    // termios field that the settings do not speak of keeps the value the driver reported. False
    // when the driver refused them.
    bool Configure(const LineSettings& settings);

    // Sets the DTR and RTS modem lines. Devices without modem lines refuse this, which is harmless.
    void SetModemLines(bool dtr, bool rts);

    // The number of received bytes waiting to be read, or nothing when the device has gone away
    // (an adapter unplugged, the other side of a pseudo-terminal closed). On Windows also starts
    // the next wait for the port's events (see WatchHandle) before it counts.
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
    struct EventWait;
    struct EventWaitDeleter {
        void operator()(EventWait* wait) const noexcept;
    };
    enum class WaitEnd { NotYet, Told, GaveUp };

    WaitEnd FinishEventWait();
    void StartEventWait();
    std::optional<std::size_t> LookAtQueue();

    // The pending WaitCommEvent and the events of it and of reads; on the heap, where the system
    // writes the results, so that moving the port does not move them.
    std::unique_ptr<EventWait, EventWaitDeleter> wait_;
    // A line error that ClearCommError reported while bytes were queued: it belongs to the bytes of
    // the next read. Windows says that an error came, not which byte had it.
    bool lineErrorPending_ = false;
#else
    void ReleaseHungUpExclusivity() noexcept;

    LineErrorMarks marks_;
#endif
};
