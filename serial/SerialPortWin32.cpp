#include "serial/SerialPort.h"

#include "platform/Win32Text.h"
#include "serial/CommSettingsWin32.h"
#include "serial/SerialPortList.h"
#include "serial/WindowsPortName.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

// What a wait for the port's events ends on: received bytes, and the line errors that make them
// noise.
constexpr DWORD WatchedEvents = EV_RXCHAR | EV_ERR | EV_BREAK;

UniqueHandle ManualResetEvent() { return UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

enum class WaitEnd { NotYet, Told, GaveUp };

}  // namespace

// On Windows the port is opened overlapped, and a wait for its events (WaitCommEvent) is kept
// pending while it is read; the system writes the wait's end into this state.
struct SerialPort::LineState {
    UniqueHandle ended = ManualResetEvent();  // the event that windows wait on
    OVERLAPPED overlapped{};
    DWORD events = 0;
    bool pending = false;
    // Cleared once a wait has ended with nothing to tell while the device is there: a driver (or
    // Wine's emulation on a pseudo-terminal) that cannot wait would end each new one at once.
    bool possible = true;
    UniqueHandle readDone = ManualResetEvent();
    // A line error that ClearCommError reported while bytes were queued: it belongs to the bytes of
    // the next read. Windows says that an error came, not which byte had it.
    bool lineErrorPending = false;

    WaitEnd FinishEventWait(HANDLE port);
    void StartEventWait(HANDLE port);
    Result<std::size_t> LookAtQueue(HANDLE port);
};

void SerialPort::LineStateDeleter::operator()(LineState* state) const noexcept { delete state; }

SerialPort::SerialPort(OwnedHandle handle, std::string path) noexcept
    : handle_(std::move(handle)), path_(std::move(path))
{
}

// An event, set when the wait for the port's events that the last look started has ended; each
// look (QueuedBytes) starts the next, so the event stays set until then. A port that cannot be
// waited on (its waits end at once with nothing to tell) keeps the event set for good.
SerialPort::Handle SerialPort::WatchHandle() const noexcept { return state_ ? state_->ended.Get() : nullptr; }

bool SerialPort::CanWaitForEvents() const noexcept { return state_ && state_->possible; }

Result<SerialPort, PortOpenFailure> SerialPort::Open(std::string_view portName, const DeviceCheck& wanted)
{
    // The name stays as the user typed it: it is what is shown and saved.
    std::string name(portName);
    if (name.empty())
        return Failure(NoPortName());
    // What cannot be a port is never opened: the open alone would act on it (a pipe's server sees
    // a client, a file is held against everyone else).
    if (!CanNameSerialPort(name, ListSerialPorts))
        return Failure(NotASerialDevice(name));

    // Share mode 0: Windows refuses everyone else while we hold the port, and refuses us while
    // anyone else does, so the reader's bytes are never split between two programs.
    // Overlapped, so that a wait for the port's events can be pending while it is read.
    const std::wstring device = Widen(DeviceNamespaceName(name));
    UniqueHandle port(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr));
    if (!port.Valid())
        return Failure(ExplainPortError(name, SystemError(static_cast<int>(::GetLastError()))));
    // Asked before the queue, the events and the timeouts below are set on the device.
    if (wanted && !wanted(port.Get()))
        return Failure(OtherDeviceUnderName(name));

    // Only a communications device has a line to report: a file, a printer or NUL does not.
    DCB probe{};
    probe.DCBlength = sizeof probe;
    if (!::GetCommState(port.Get(), &probe))
        return Failure(NotASerialDevice(name));

    // A queue for 2000 bytes, eight seconds of the reader at 2400 bit/s; we never write. Drivers
    // may keep their own sizes, which is as good.
    (void)::SetupComm(port.Get(), 2000, 8);
    // ReadFile returns at once with what is queued, nothing included: reading never waits.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!::SetCommTimeouts(port.Get(), &timeouts))
        return Failure(LineNotConfigured(name));

    auto state = std::unique_ptr<LineState, LineStateDeleter>(new LineState);
    if (!state->ended.Valid() || !state->readDone.Valid())
        return Failure(ExplainPortError(name, SystemError(static_cast<int>(::GetLastError()))));
    state->overlapped.hEvent = state->ended.Get();
    // A port that takes no mask cannot be waited on; it is looked at as the window paces it.
    state->possible = ::SetCommMask(port.Get(), WatchedEvents) != 0;
    if (!state->possible)
        ::SetEvent(state->ended.Get());

    SerialPort opened(std::move(port), std::move(name));
    opened.state_ = std::move(state);
    return opened;
}

Result<void> SerialPort::Configure(const LineSettings& settings)
{
    DCB reported{};
    reported.DCBlength = sizeof reported;
    if (!::GetCommState(handle_.Get(), &reported))
        return Failure(SystemError(static_cast<int>(::GetLastError())));
    DCB asked = TRY(LineControlBlock(reported, settings));
    if (!::SetCommState(handle_.Get(), &asked))
        return Failure(SystemError(static_cast<int>(::GetLastError())));
    return {};
}

Result<void> SerialPort::SetModemLines(bool dtr, bool rts)
{
    // Both are tried; the first refusal is the answer.
    DWORD refused = ERROR_SUCCESS;
    if (!::EscapeCommFunction(handle_.Get(), dtr ? SETDTR : CLRDTR))
        refused = ::GetLastError();
    if (!::EscapeCommFunction(handle_.Get(), rts ? SETRTS : CLRRTS) && refused == ERROR_SUCCESS)
        refused = ::GetLastError();
    if (refused != ERROR_SUCCESS)
        return Failure(SystemError(static_cast<int>(refused)));
    return {};
}

WaitEnd SerialPort::LineState::FinishEventWait(HANDLE port)
{
    if (!pending)
        return WaitEnd::Told;
    DWORD ignored = 0;
    if (::GetOverlappedResult(port, &overlapped, &ignored, FALSE)) {
        pending = false;
        return events != 0 ? WaitEnd::Told : WaitEnd::GaveUp;
    }
    if (::GetLastError() == ERROR_IO_INCOMPLETE)
        return WaitEnd::NotYet;
    // Ended in an error: the device gone (which the look finds out), or a wait given up.
    pending = false;
    return WaitEnd::GaveUp;
}

void SerialPort::LineState::StartEventWait(HANDLE port)
{
    if (pending || !possible)
        return;
    ::ResetEvent(ended.Get());
    events = 0;
    if (::WaitCommEvent(port, &events, &overlapped)) {
        // Ended at once: the event says so until the next look.
        ::SetEvent(ended.Get());
        return;
    }
    if (::GetLastError() == ERROR_IO_PENDING) {
        pending = true;
        return;
    }
    possible = false;
    ::SetEvent(ended.Get());
}

Result<std::size_t> SerialPort::LineState::LookAtQueue(HANDLE port)
{
    DWORD errors = 0;
    COMSTAT status{};
    // Fails once the device has gone: an adapter unplugged, the port's driver unloaded.
    if (!::ClearCommError(port, &errors, &status))
        return Failure(SystemError(static_cast<int>(::GetLastError())));
    // An error with nothing queued belongs to no byte we will read.
    if (IsLineError(errors) && status.cbInQue > 0)
        lineErrorPending = true;
    return static_cast<std::size_t>(status.cbInQue);
}

Result<std::size_t> SerialPort::QueuedBytes()
{
    if (!state_)
        return Failure(SystemError(ERROR_INVALID_HANDLE));
    LineState& state = *state_;
    if (state.FinishEventWait(handle_.Get()) == WaitEnd::GaveUp) {
        // A wait that ended with nothing to tell on a device that is still there will end so
        // again: the port cannot be waited on, and its event stays set.
        if (Result<std::size_t> queued = state.LookAtQueue(handle_.Get()); !queued)
            return queued;
        state.possible = false;
        ::SetEvent(state.ended.Get());
    }
    // The wait starts before the count, so that a byte that comes after the count ends it.
    state.StartEventWait(handle_.Get());
    return state.LookAtQueue(handle_.Get());
}

Result<SerialPort::Received> SerialPort::Read(std::span<std::uint8_t> buffer)
{
    constexpr Received nothing{.read = 0, .size = 0, .lineError = false};
    if (!state_)
        return Failure(SystemError(ERROR_INVALID_HANDLE));
    LineState& state = *state_;
    // Errors since the last look belong to the bytes that are queued now, which this read takes.
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(handle_.Get(), &errors, &status))
        return Failure(SystemError(static_cast<int>(::GetLastError())));
    if (IsLineError(errors))
        state.lineErrorPending = true;

    // Only what is queued: the time-outs make a read end at once, but an overlapped read of a
    // port with nothing queued may still wait for a byte (Wine's does).
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>({buffer.size(), status.cbInQue, MAXDWORD}));
    if (wanted == 0)
        return nothing;
    OVERLAPPED reading{};
    reading.hEvent = state.readDone.Get();
    const bool read = ::ReadFile(handle_.Get(), buffer.data(), wanted, &got, &reading)
        || (::GetLastError() == ERROR_IO_PENDING
            && ::GetOverlappedResult(handle_.Get(), &reading, &got, TRUE));
    if (!read)
        return Failure(SystemError(static_cast<int>(::GetLastError())));
    if (got == 0)
        return nothing;
    const bool lineError = state.lineErrorPending;
    state.lineErrorPending = false;
    return Received{.read = got, .size = got, .lineError = lineError};
}

void SerialPort::Close() noexcept
{
    if (state_ && state_->pending) {
        // A new mask ends a pending wait, as a cancel does; the system writes its end into our
        // OVERLAPPED, which must outlive it, so the end is awaited before the handle goes.
        (void)::SetCommMask(handle_.Get(), 0);
        (void)::CancelIoEx(handle_.Get(), &state_->overlapped);
        DWORD ignored = 0;
        (void)::GetOverlappedResult(handle_.Get(), &state_->overlapped, &ignored, TRUE);
        state_->pending = false;
    }
    state_.reset();
    // Windows releases the exclusive hold with the handle.
    handle_.Reset();
}
