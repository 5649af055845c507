#include "serial/SerialPort.h"

#include "serial/LineErrorMarksPosix.h"
#include "serial/PortHolderPosix.h"
#include "serial/SerialDeviceName.h"
#include "serial/SerialLineDevicePosix.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::optional<speed_t> SpeedConstant(unsigned baudRate)
{
    switch (baudRate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return std::nullopt;
    }
}

tcflag_t CharacterSize(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

bool DeviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

bool IsSerialLineNode(const struct stat& node) { return S_ISCHR(node.st_mode) && IsSerialLine(node.st_rdev); }

// After a hang-up (TIOCVHANGUP, a modem hang-up) every ioctl on our descriptor `fd` fails with EIO,
// yet the exclusive flag stays on the tty, which lives on for as long as anyone has it open (a
// pseudo-terminal's for as long as its other side is open), and keeps every later open out with
// EBUSY. A fresh descriptor on the same tty can still clear it. While our dead descriptor is open
// the tty cannot be released, so the same device number is still the tty we locked, never a
// successor that another program may hold. Opening a tty that is held exclusively needs
// CAP_SYS_ADMIN; for anyone else this open fails with EBUSY, and the flag goes with the tty when
// its last descriptor closes.
void ReleaseHungUpExclusivity(int fd, const std::string& path) noexcept
{
    struct stat ours { };
    if (::fstat(fd, &ours) != 0 || !S_ISCHR(ours.st_mode))
        return;
    const UniqueFd fresh(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat theirs { };
    if (fresh.Valid() && ::fstat(fresh.Get(), &theirs) == 0 && S_ISCHR(theirs.st_mode)
        && theirs.st_rdev == ours.st_rdev)
        (void)::ioctl(fresh.Get(), TIOCNXCL);
}

}  // namespace

// On Linux the port is a file descriptor opened non-blocking, and what it keeps between reads is
// how far the driver's marks of line errors (see LineErrorMarks) had come when the last read ended.
struct SerialPort::LineState {
    LineErrorMarks marks;
};

void SerialPort::LineStateDeleter::operator()(LineState* state) const noexcept { delete state; }

SerialPort::SerialPort(OwnedHandle handle, std::string path) noexcept
    : handle_(std::move(handle)), path_(std::move(path)), state_(new LineState)
{
}

// The descriptor itself: poll() finds it readable when bytes or a line error have come, and when
// the device has gone. Nothing needs re-arming.
SerialPort::Handle SerialPort::WatchHandle() const noexcept { return handle_.Get(); }

bool SerialPort::CanWaitForEvents() const noexcept { return IsOpen(); }

Result<SerialPort, PortOpenFailure> SerialPort::Open(std::string_view portName, const DeviceCheck& wanted)
{
    std::string path = SerialDevicePath(portName);
    if (path.empty())
        return Failure(NoPortName());
    // Decided by the name before opening: opening a virtual console already sets it up, and a
    // socket cannot be opened at all, which would read as a missing device. Opening a serial port
    // raises its modem lines, so a device that is not the one wanted is not opened at all.
    if (struct stat named{}; ::stat(path.c_str(), &named) == 0) {
        if (!IsSerialLineNode(named))
            return Failure(NotASerialDevice(path));
        if (wanted && !wanted(named.st_rdev))
            return Failure(OtherDeviceUnderName(path));
    }

    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // Let go first: explaining a busy port looks for the holder, and that is not us.
    const auto fail = [&](const Error& error) {
        fd.Reset();
        return Failure(ExplainPortError(path, error));
    };
    if (!fd.Valid())
        return fail(SystemError(errno));

    // Decided again by what was opened, as the name may have changed hands in between. A regular
    // file or a FIFO would otherwise "connect" and have its bytes shown as card codes.
    struct stat opened{};
    if (::fstat(fd.Get(), &opened) != 0)
        return fail(SystemError(errno));
    if (!IsSerialLineNode(opened))
        return Failure(NotASerialDevice(path));
    // And the device wanted is decided by what was opened too, before anything on it is changed or
    // held: nothing has been but the open itself.
    if (wanted && !wanted(opened.st_rdev))
        return Failure(OtherDeviceUnderName(path));
    termios probe{};
    if (::tcgetattr(fd.Get(), &probe) != 0)
        return fail(SystemError(errno));

    // TIOCEXCL keeps other programs out but root passes it, so ask first: a port that someone
    // already holds exclusively is busy for root too, and its flag is the holder's, not ours to
    // clear at Close(). Kernels before 3.8 cannot tell; the lock below still stops our own copies.
    int heldExclusively = 0;
    if (::ioctl(fd.Get(), TIOCGEXCL, &heldExclusively) == 0 && heldExclusively != 0) {
        fd.Reset();
        return Failure(PortBusy(path, PortHoldersOf(path)));
    }
    // The lock also stops a second copy of this program running as root. Without the lock we must
    // not touch TIOCEXCL: it belongs to the device, and clearing it would open the port under its
    // current holder.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return fail(SystemError(errno));
    // TIOCEXCL keeps out only those who open after us: a program that already had the port open
    // would go on reading it, and the reader's bytes would be split between the two. Only the
    // processes that /proc shows us are found: as an ordinary user, those of other users are not.
    // One that opens between this look and TIOCEXCL below is not found either.
    if (std::vector<PortHolder> others = OtherThanOurselves(FindPortHolders(opened.st_rdev)); !others.empty())
        return Failure(PortBusy(path, std::move(others)));
    if (::ioctl(fd.Get(), TIOCEXCL) != 0)
        return fail(SystemError(errno));

    return SerialPort(std::move(fd), std::move(path));
}

Result<void> SerialPort::Configure(const LineSettings& settings)
{
    const std::optional<speed_t> speed = SpeedConstant(settings.baudRate);
    if (!speed)
        return Failure(Error{.text = "Unsupported bit rate " + std::to_string(settings.baudRate),
                             .detail = {},
                             .systemCode = 0});
    termios line{};
    if (::tcgetattr(handle_.Get(), &line) != 0)
        return Failure(SystemError(errno));

    // Raw and binary: the terminal line discipline would otherwise echo every received byte back
    // to the device, hold bytes back until a line end, and translate or swallow some of them.
    line.c_iflag &= ~(ICRNL | INLCR | IGNCR | ISTRIP | IUCLC | IMAXBEL | BRKINT | IGNBRK | IGNPAR);
    // A break, or a byte with a framing or parity error, is line noise and must not pass for a
    // code byte. Marked rather than dropped: a dropped byte would let the next one slip into its
    // place in a code.
    line.c_iflag |= INPCK | PARMRK;
    line.c_oflag &= ~OPOST;
    line.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;

    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    line.c_cflag |= CharacterSize(settings.dataBits) | CLOCAL | CREAD;
    if (settings.parity != Parity::None)
        line.c_cflag |= PARENB;
    if (settings.parity == Parity::Odd)
        line.c_cflag |= PARODD;
    if (settings.stopBits == StopBits::Two)
        line.c_cflag |= CSTOPB;
    if (settings.hardwareFlowControl)
        line.c_cflag |= CRTSCTS;

    if (settings.softwareFlowControl)
        line.c_iflag |= IXON | IXOFF;
    else
        line.c_iflag &= ~(IXON | IXOFF | IXANY);

    ::cfsetispeed(&line, *speed);
    ::cfsetospeed(&line, *speed);
    if (::tcsetattr(handle_.Get(), TCSANOW, &line) != 0)
        return Failure(SystemError(errno));
    return {};
}

Result<void> SerialPort::SetModemLines(bool dtr, bool rts)
{
    int raise = 0;
    int lower = 0;
    (dtr ? raise : lower) |= TIOCM_DTR;
    (rts ? raise : lower) |= TIOCM_RTS;
    // Both are tried; the first refusal is the answer.
    int refused = 0;
    if (raise != 0 && ::ioctl(handle_.Get(), TIOCMBIS, &raise) != 0)
        refused = errno;
    if (lower != 0 && ::ioctl(handle_.Get(), TIOCMBIC, &lower) != 0 && refused == 0)
        refused = errno;
    if (refused != 0)
        return Failure(SystemError(refused));
    return {};
}

Result<std::size_t> SerialPort::QueuedBytes()
{
    int queued = 0;
    if (::ioctl(handle_.Get(), FIONREAD, &queued) != 0) {
        const int error = errno;
        // Any other refusal says nothing of the bytes: none are counted, and the next look asks again.
        if (DeviceGone(error))
            return Failure(SystemError(error));
        return std::size_t{0};
    }
    return static_cast<std::size_t>(queued > 0 ? queued : 0);
}

Result<SerialPort::Received> SerialPort::Read(std::span<std::uint8_t> buffer)
{
    ssize_t got;
    do {
        got = ::read(handle_.Get(), buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        return Failure(SystemError(errno));
    if (got <= 0)
        return Received{.read = 0, .size = 0, .lineError = false};
    const auto read = static_cast<std::size_t>(got);
    const LineErrorMarks::Unmarked unmarked = state_->marks.Unmark(buffer.first(read));
    return Received{.read = read, .size = unmarked.size, .lineError = unmarked.lineError};
}

void SerialPort::Close() noexcept
{
    if (!handle_.Valid())
        return;
    // Exclusivity is a property of the device, not of our descriptor: hand it back before leaving.
    if (::ioctl(handle_.Get(), TIOCNXCL) != 0 && errno == EIO)
        ReleaseHungUpExclusivity(handle_.Get(), path_);
    (void)::flock(handle_.Get(), LOCK_UN);
    handle_.Reset();
    state_.reset();
}
