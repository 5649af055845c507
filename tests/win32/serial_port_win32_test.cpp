// Serial ports through Win32, under Wine: COM5 leads to a pseudo-terminal that pty-host plays the
// reader on (see PtyLine.h). What Wine cannot show is not asserted here: a second open of a port
// with share mode 0 succeeds under Wine, and a pseudo-terminal has no DTR or RTS line.

#include "PtyLine.h"
#include "desk/PortFailureText.h"
#include "link/CardReader.h"
#include "link/ReaderPorts.h"
#include "platform/UniqueHandle.h"
#include "platform/Win32Text.h"
#include "serial/PortNameOrder.h"
#include "serial/SerialDeviceIdentityWin32.h"
#include "serial/SerialPort.h"
#include "serial/SerialPortList.h"
#include "serial/WindowsSerialDevices.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The program's own import of ClearCommError, through which the serial port's code calls it.
extern "C" decltype(&::ClearCommError) __imp_ClearCommError;

namespace {

using namespace std::chrono_literals;

constexpr const char* MappedPort = "COM5";

// Waits until `done` holds, for at most two seconds; whether it came to hold.
template <typename Condition>
bool Eventually(Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// What a look at the port counts: the queued bytes, or nothing when the look failed.
std::optional<std::size_t> Queued(SerialPort& port)
{
    const Result<std::size_t> queued = port.QueuedBytes();
    return queued ? std::optional<std::size_t>(*queued) : std::nullopt;
}

// What a read takes; nothing taken when it failed.
SerialPort::Received ReadFrom(SerialPort& port, std::span<std::uint8_t> buffer)
{
    const Result<SerialPort::Received> got = port.Read(buffer);
    EXPECT_TRUE(got) << got.Error().text;
    return got ? *got : SerialPort::Received{.read = 0, .size = 0, .lineError = false};
}

// Line errors that a UART's driver would report: Wine reports none on a pseudo-terminal, as its
// ClearCommError asks the device for nothing but its queues. While one lives, the program's
// ClearCommError adds the errors given to Report to its next answer.
class ReportedLineErrors {
public:
    ReportedLineErrors() { real_ = Swap(&WithErrors); }
    ~ReportedLineErrors() { Swap(real_); }
    ReportedLineErrors(const ReportedLineErrors&) = delete;
    ReportedLineErrors& operator=(const ReportedLineErrors&) = delete;

    void Report(DWORD errors) const { next = errors; }

private:
    using Function = decltype(&::ClearCommError);

    static Function Swap(Function to)
    {
        DWORD access = 0;
        ::VirtualProtect(&__imp_ClearCommError, sizeof to, PAGE_READWRITE, &access);
        const Function was = std::exchange(__imp_ClearCommError, to);
        ::VirtualProtect(&__imp_ClearCommError, sizeof to, access, &access);
        return was;
    }

    static BOOL WINAPI WithErrors(HANDLE port, DWORD* errors, COMSTAT* status)
    {
        if (!real_(port, errors, status))
            return FALSE;
        if (errors != nullptr)
            *errors |= std::exchange(next, 0);
        return TRUE;
    }

    static inline Function real_ = nullptr;
    static inline DWORD next = 0;
};

class SerialPortWin32 : public ::testing::Test {
protected:
    void SetUp() override
    {
        line = std::make_unique<PtyLine>();
        line->Open();
    }

    std::unique_ptr<PtyLine> line;
};

struct LineCase {
    const char* name;
    LineSettings settings;
    const char* onTheLine;  // what the pseudo-terminal's device side then has
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.name; }

// A pseudo-terminal always carries 8 bits without parity (Linux sets them whatever is asked), so
// data bits and parity cannot be seen on it; the speed, stop bits and flow control can.
const LineCase LineCases[] = {
    {"Reader",
     {2400, 8, Parity::None, StopBits::One, false, false},
     "SPEED 2400 BITS 8 PARITY N STOP 1 CRTSCTS 0 IXON 0 IXOFF 0 ICANON 0 ECHO 0"},
    {"TwoStopBits",
     {9600, 8, Parity::None, StopBits::Two, false, false},
     "SPEED 9600 BITS 8 PARITY N STOP 2 CRTSCTS 0 IXON 0 IXOFF 0 ICANON 0 ECHO 0"},
    {"FlowControl",
     {1200, 8, Parity::None, StopBits::One, true, true},
     "SPEED 1200 BITS 8 PARITY N STOP 1 CRTSCTS 1 IXON 1 IXOFF 1 ICANON 0 ECHO 0"},
};

class SerialPortLine : public SerialPortWin32, public ::testing::WithParamInterface<LineCase> { };

TEST_P(SerialPortLine, PutsTheSettingsOnTheLineAndReportsThemBack)
{
    const LineCase& c = GetParam();
    Result<SerialPort, PortOpenFailure> port = SerialPort::Open(MappedPort);
    ASSERT_TRUE(port) << port.Error().systemText;
    ASSERT_TRUE(port->Configure(c.settings));
    // Refused on a pseudo-terminal, which has no modem lines.
    (void)port->SetModemLines(false, false);

    EXPECT_EQ(line->Settings(), c.onTheLine);

    // DTR and RTS control are not compared: Wine reports them enabled whatever was set.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(::GetCommState(static_cast<HANDLE>(port->NativeHandle()), &dcb));
    EXPECT_EQ(dcb.BaudRate, c.settings.baudRate);
    EXPECT_EQ(dcb.ByteSize, c.settings.dataBits);
    EXPECT_EQ(dcb.Parity,
              c.settings.parity == Parity::None      ? NOPARITY
                  : c.settings.parity == Parity::Odd ? ODDPARITY
                                                     : EVENPARITY);
    EXPECT_EQ(dcb.StopBits, c.settings.stopBits == StopBits::One ? ONESTOPBIT : TWOSTOPBITS);
    EXPECT_EQ(dcb.fOutxCtsFlow != 0, c.settings.hardwareFlowControl);
    EXPECT_EQ(dcb.fOutX != 0, c.settings.softwareFlowControl);
    EXPECT_EQ(dcb.fInX != 0, c.settings.softwareFlowControl);
    EXPECT_FALSE(dcb.fOutxDsrFlow);
    EXPECT_FALSE(dcb.fNull);
}

INSTANTIATE_TEST_SUITE_P(Settings, SerialPortLine, ::testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialPortWin32, OpensEveryFormOfTheComName)
{
    // The name is kept as it was given: it is what the user sees and saves. COM15 leads to the
    // same line, and opens only through the device namespace (\\.\COM15).
    for (const char* name : {"COM5", "com5", "Com5", "\\\\.\\COM5", "\\\\?\\COM5", "COM15", "com15"}) {
        line->Open();
        Result<SerialPort, PortOpenFailure> port = SerialPort::Open(name);
        ASSERT_TRUE(port) << name << ": " << port.Error().systemText;
        EXPECT_TRUE(port->IsOpen());
        EXPECT_EQ(port->Path(), name);
        port->Close();
        EXPECT_FALSE(port->IsOpen());
    }
}

TEST_F(SerialPortWin32, ReadsACodeFromTheReaderEndToEnd)
{
    // The reader's line through the program's own open, with bytes that flow control, a NUL
    // filter or a line discipline would take or change.
    CardReader reader;
    reader.SetPortName(MappedPort);
    const auto origin = CardReader::Clock::now();
    ASSERT_TRUE(reader.OpenPort(origin));
    EXPECT_EQ(line->Settings(), LineCases[0].onTheLine);
    ASSERT_EQ(reader.PollReceiver(origin + QuietGap).found, Found::Nothing);

    // Looks at one moment until the bytes have come and the port has stayed empty a while (the
    // bytes may reach the port in pieces, and pieces found at the same moment are one burst), then
    // once the line has rested behind them: that look shows the code.
    const auto lookUntilWhole = [&](CardReader::Clock::time_point at) -> std::optional<std::string> {
        if (!Eventually([&] { return reader.PollReceiver(at).found == Found::Bytes; }))
            return std::nullopt;
        for (int empty = 0; empty < 5;) {
            std::this_thread::sleep_for(20ms);
            empty = reader.PollReceiver(at).found == Found::Nothing ? empty + 1 : 0;
        }
        return reader.PollReceiver(at + QuietGap).cardCode;
    };
    line->Send({0x11, 0x13, 0x00, 0xFF, 0x0D});
    EXPECT_EQ(lookUntilWhole(origin + 50ms), "11 13 00 FF 0D ");

    // The next card, after the line rests.
    ASSERT_EQ(reader.PollReceiver(origin + 200ms).found, Found::Nothing);
    line->Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    EXPECT_EQ(lookUntilWhole(origin + 250ms), "04 A1 3C 7F 22 ");
}

TEST_F(SerialPortWin32, CountsAndReadsWhatIsQueuedWithoutWaiting)
{
    Result<SerialPort, PortOpenFailure> port = SerialPort::Open(MappedPort);
    ASSERT_TRUE(port);
    ASSERT_TRUE(port->Configure({2400, 8, Parity::None, StopBits::One, false, false}));
    EXPECT_EQ(Queued(*port), std::optional<std::size_t>(0));
    std::uint8_t buffer[16] = {};
    EXPECT_EQ(ReadFrom(*port, buffer).read, 0u);  // returns at once with nothing

    line->Send({1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(Eventually([&] { return Queued(*port) == std::optional<std::size_t>(7); }));
    const SerialPort::Received first = ReadFrom(*port, std::span(buffer).first(4));
    EXPECT_EQ(first.read, 4u);
    EXPECT_EQ(first.size, 4u);
    EXPECT_FALSE(first.lineError);
    EXPECT_EQ(Queued(*port), std::optional<std::size_t>(3));
    EXPECT_EQ(ReadFrom(*port, buffer).size, 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 3), (std::vector<std::uint8_t>{5, 6, 7}));
}

TEST_F(SerialPortWin32, MarksOnlyTheBytesThatALineErrorCameWith)
{
    Result<SerialPort, PortOpenFailure> port = SerialPort::Open(MappedPort);
    ASSERT_TRUE(port);
    ASSERT_TRUE(port->Configure({2400, 8, Parity::None, StopBits::One, false, false}));
    const ReportedLineErrors errors;
    std::uint8_t buffer[16] = {};

    // Reported while bytes are queued: the error came with them.
    line->Send({0x04, 0xA1});
    ASSERT_TRUE(Eventually([&] { return Queued(*port) == std::optional<std::size_t>(2); }));
    errors.Report(CE_FRAME);
    EXPECT_EQ(Queued(*port), std::optional<std::size_t>(2));
    EXPECT_TRUE(ReadFrom(*port, buffer).lineError);

    // Reported on a quiet line, a break belongs to no byte: the clean code after the rest is not
    // noise.
    errors.Report(CE_BREAK);
    EXPECT_EQ(Queued(*port), std::optional<std::size_t>(0));
    line->Send({0x3C, 0x7F, 0x22, 0x11, 0x13});
    ASSERT_TRUE(Eventually([&] { return Queued(*port) == std::optional<std::size_t>(5); }));
    const SerialPort::Received clean = ReadFrom(*port, buffer);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + clean.size),
              (std::vector<std::uint8_t>{0x3C, 0x7F, 0x22, 0x11, 0x13}));
    EXPECT_FALSE(clean.lineError);
}

TEST_F(SerialPortWin32, NoticesTheDeviceVanishing)
{
    CardReader reader;
    reader.SetPortName(MappedPort);
    const auto origin = CardReader::Clock::now();
    ASSERT_TRUE(reader.OpenPort(origin));
    EXPECT_EQ(reader.PollReceiver(origin + QuietGap).found, Found::Nothing);

    line->HangUp();
    EXPECT_TRUE(Eventually([&] { return reader.PollReceiver(origin + 100ms).found == Found::DeviceGone; }));
    EXPECT_EQ(reader.PollReceiver(origin + 200ms).found, Found::DeviceGone);
}

// The reader's identity through the system's ports, with a made-up device list standing for what
// Windows would list of COM5: taken from the device that has the port's name, and checked again when
// the reader is taken back, before anything on the line changes.
TEST_F(SerialPortWin32, TakesBackOnlyTheDeviceThatHasTheNameNow)
{
    const WindowsSerialDevice reader{"USB\\VID_0403&PID_6001\\A600XYZ", "COM5", "USB Serial Port (COM5)"};
    const WindowsSerialDevice other{"USB\\VID_0403&PID_6001\\B20Q9AB", "COM5", "USB Serial Port (COM5)"};
    std::vector<WindowsSerialDevice> listed{reader};
    SystemReaderPorts ports([&listed](std::string_view openedName, SerialPort::Device) {
        return IdentifySerialDevice(openedName,
                                    [&listed] { return Result<std::vector<WindowsSerialDevice>>(listed); });
    });

    std::optional<SerialDeviceIdentity> identity;
    {
        Result<std::unique_ptr<ReaderPort>, PortOpenFailure> opened = ports.Open(MappedPort);
        ASSERT_TRUE(opened);
        identity = (*opened)->Device();
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->instancePath, reader.instancePath);
    }

    // Another line on the port, so that the reader's line put on it would show.
    {
        Result<SerialPort, PortOpenFailure> port = SerialPort::Open(MappedPort);
        ASSERT_TRUE(port);
        ASSERT_TRUE(port->Configure(LineCases[1].settings));
    }
    ASSERT_EQ(line->Settings(), LineCases[1].onTheLine);

    listed = {other};
    Result<std::unique_ptr<ReaderPort>, PortOpenFailure> refused = ports.OpenIfSameDevice(MappedPort, *identity);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Error().problem, PortOpenProblem::OtherDevice);
    EXPECT_EQ(line->Settings(), LineCases[1].onTheLine);

    listed = {reader};
    Result<std::unique_ptr<ReaderPort>, PortOpenFailure> taken = ports.OpenIfSameDevice(MappedPort, *identity);
    ASSERT_TRUE(taken);
    EXPECT_EQ((*taken)->Device(), identity);
    EXPECT_EQ(line->Settings(), LineCases[0].onTheLine);
}

// Wine lists no device for its ports: a reader on one has nothing to know it by.
TEST_F(SerialPortWin32, KnowsNothingOfWinesPortsThroughTheSystemsDevices)
{
    SystemReaderPorts ports;
    Result<std::unique_ptr<ReaderPort>, PortOpenFailure> opened = ports.Open(MappedPort);
    ASSERT_TRUE(opened);
    EXPECT_FALSE((*opened)->Device());
}

// The port's event (SerialPort::WatchHandle): set when the wait that the last look started ends.
bool EventSetWithin(const SerialPort& port, std::chrono::milliseconds deadline)
{
    return ::WaitForSingleObject(static_cast<HANDLE>(port.WatchHandle()),
                                 static_cast<DWORD>(deadline.count()))
        == WAIT_OBJECT_0;
}

// What comes on the line, as a window takes it: a look each time the port's event is set, until
// `count` bytes are in.
std::vector<std::uint8_t> TakeAsTold(SerialPort& port, std::size_t count)
{
    std::vector<std::uint8_t> taken;
    while (taken.size() < count && EventSetWithin(port, 5s)) {
        const std::optional<std::size_t> queued = Queued(port);
        if (!queued)
            break;
        std::uint8_t buffer[64] = {};
        const SerialPort::Received got =
            ReadFrom(port, std::span(buffer).first(std::min(*queued, sizeof buffer)));
        taken.insert(taken.end(), buffer, buffer + got.size);
    }
    return taken;
}

// The tests below run with the pseudo-terminal's line status answered, so that Wine's wait works
// on it as on a real port (libpty-line-status.so, see tests/win32/CMakeLists.txt).
class SerialPortEvents : public SerialPortWin32 {
protected:
    void SetUp() override
    {
        SerialPortWin32::SetUp();
        Result<SerialPort, PortOpenFailure> opened = SerialPort::Open(MappedPort);
        ASSERT_TRUE(opened) << opened.Error().systemText;
        port = std::move(*opened);
        ASSERT_TRUE(port.Configure({2400, 8, Parity::None, StopBits::One, false, false}));
    }

    SerialPort port;
};

TEST_F(SerialPortEvents, EndsTheWaitWhenBytesComeAlsoInPieces)
{
    // The first look starts the wait; on a silent line it stays pending.
    EXPECT_EQ(Queued(port), std::optional<std::size_t>(0));
    EXPECT_FALSE(EventSetWithin(port, 0ms));
    line->Send({0x04, 0xA1});
    EXPECT_EQ(TakeAsTold(port, 2), (std::vector<std::uint8_t>{0x04, 0xA1}));
    line->Send({0x3C, 0x7F, 0x22});
    EXPECT_EQ(TakeAsTold(port, 3), (std::vector<std::uint8_t>{0x3C, 0x7F, 0x22}));
    EXPECT_TRUE(port.CanWaitForEvents());
}

// Each look starts the next wait before it counts, so that what comes after the count is told even
// by a port that tells a wait only of what comes while it is pending.
TEST_F(SerialPortEvents, TellsOfAByteThatComesJustAfterALookCounted)
{
    // On the first look, and on a look made when the event told of bytes that were then read.
    line->SendJustAfterNextCount({0x04});
    EXPECT_EQ(Queued(port), std::optional<std::size_t>(0));
    EXPECT_EQ(TakeAsTold(port, 1), (std::vector<std::uint8_t>{0x04}));
    line->Send({0xA1, 0x3C});
    EXPECT_EQ(TakeAsTold(port, 2), (std::vector<std::uint8_t>{0xA1, 0x3C}));
    line->SendJustAfterNextCount({0x7F});
    EXPECT_EQ(TakeAsTold(port, 1), (std::vector<std::uint8_t>{0x7F}));
}

TEST_F(SerialPortEvents, EndsTheWaitWhenTheDeviceVanishes)
{
    EXPECT_EQ(Queued(port), std::optional<std::size_t>(0));
    line->HangUp();
    EXPECT_TRUE(EventSetWithin(port, 5s));
    EXPECT_EQ(Queued(port), std::nullopt);
}

// Whether `handle` is still open in this process. (Wine counts no handles: GetProcessHandleCount
// says 0.)
bool StillOpen(void* handle)
{
    DWORD flags = 0;
    return ::GetHandleInformation(static_cast<HANDLE>(handle), &flags) != 0;
}

TEST_F(SerialPortEvents, CloseEndsThePendingWaitAndThePortOpensAgainAtOnce)
{
    port.Close();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Result<SerialPort, PortOpenFailure> opened = SerialPort::Open(MappedPort);
        ASSERT_TRUE(opened);
        EXPECT_EQ(Queued(*opened), std::optional<std::size_t>(0));
        EXPECT_FALSE(EventSetWithin(*opened, 0ms));
        void* const device = opened->NativeHandle();
        void* const event = opened->WatchHandle();
        opened->Close();
        EXPECT_FALSE(StillOpen(device));
        EXPECT_FALSE(StillOpen(event));
    }

    // The port of the last round is gone whole: a new one is told of its bytes.
    Result<SerialPort, PortOpenFailure> again = SerialPort::Open(MappedPort);
    ASSERT_TRUE(again);
    EXPECT_EQ(Queued(*again), std::optional<std::size_t>(0));
    line->Send({1, 2, 3});
    EXPECT_EQ(TakeAsTold(*again, 3), (std::vector<std::uint8_t>{1, 2, 3}));
}

// On the bare pseudo-terminal Wine gives every wait up at once (see tests/win32/CMakeLists.txt).
TEST_F(SerialPortEvents, APortThatCannotBeWaitedOnKeepsItsEventSetWhereWaitsAbort)
{
    EXPECT_EQ(Queued(port), std::optional<std::size_t>(0));
    ASSERT_TRUE(EventSetWithin(port, 5s));
    EXPECT_EQ(Queued(port), std::optional<std::size_t>(0));
    EXPECT_FALSE(port.CanWaitForEvents());
    // No wait is started any more, so the event stays set for a window to pace its looks by.
    EXPECT_TRUE(EventSetWithin(port, 0ms));
    line->Send({1, 2, 3});
    EXPECT_TRUE(Eventually([&] { return Queued(port) == std::optional<std::size_t>(3); }));
    EXPECT_TRUE(EventSetWithin(port, 0ms));
    std::uint8_t buffer[8] = {};
    EXPECT_EQ(ReadFrom(port, buffer).size, 3u);
}

struct FailureCase {
    const char* name;
    std::string portName;
    PortOpenProblem problem;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

// A file of our own, which opens as a file and is no port.
std::string PlainFile()
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"vorlin-not-a-port.txt";
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(file);
    return Narrow(path);
}

// A folder of our own.
std::string PlainFolder()
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"vorlin-not-a-port";
    ::CreateDirectoryW(path.c_str(), nullptr);
    return Narrow(path);
}

// A read-only file of our own: opening it for writing is refused with "access denied".
std::string ReadOnlyFile()
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"vorlin-read-only-not-a-port.txt";
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ::CloseHandle(file);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    return Narrow(path);
}

std::string WindowsFolder()
{
    wchar_t folder[MAX_PATH] = {};
    ::GetWindowsDirectoryW(folder, MAX_PATH);
    return Narrow(folder);
}

class PortOpenFailureWin32 : public ::testing::TestWithParam<FailureCase> { };

TEST_P(PortOpenFailureWin32, SaysWhyThePortWillNotOpen)
{
    const FailureCase& c = GetParam();
    Result<SerialPort, PortOpenFailure> port = SerialPort::Open(c.portName);
    ASSERT_FALSE(port);
    EXPECT_EQ(port.Error().problem, c.problem) << port.Error().systemText;
    EXPECT_EQ(port.Error().path, c.portName);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, PortOpenFailureWin32,
    ::testing::Values(FailureCase{"NoName", "", PortOpenProblem::NoName},
                      FailureCase{"UnmappedPort", "COM9", PortOpenProblem::Missing},
                      FailureCase{"UnmappedTwoDigitPort", "COM19", PortOpenProblem::Missing},
                      FailureCase{"Com0", "COM0", PortOpenProblem::NotASerialDevice},
                      FailureCase{"ComWithLetters", "COM5x", PortOpenProblem::NotASerialDevice},
                      FailureCase{"UnlistedName", "\\\\.\\CNCA0", PortOpenProblem::NotASerialDevice},
                      FailureCase{"NoSuchPath", "C:\\no such folder\\port", PortOpenProblem::NotASerialDevice},
                      FailureCase{"NullDevice", "NUL", PortOpenProblem::NotASerialDevice},
                      FailureCase{"Console", "CON", PortOpenProblem::NotASerialDevice},
                      FailureCase{"AFileInTheCurrentFolder", "win.ini", PortOpenProblem::NotASerialDevice},
                      FailureCase{"AVolume", "\\\\.\\C:", PortOpenProblem::NotASerialDevice},
                      FailureCase{"ADisk", "\\\\.\\PhysicalDrive0", PortOpenProblem::NotASerialDevice},
                      FailureCase{"ANamedPipe", "\\\\.\\pipe\\vorlin-none", PortOpenProblem::NotASerialDevice},
                      FailureCase{"AFile", PlainFile(), PortOpenProblem::NotASerialDevice},
                      // Windows refuses a folder, or a file that may not be written, with the
                      // same "access denied" that a port someone holds gets.
                      FailureCase{"TheWindowsFolder", WindowsFolder(), PortOpenProblem::NotASerialDevice},
                      FailureCase{"AFolder", PlainFolder(), PortOpenProblem::NotASerialDevice},
                      FailureCase{"AFolderWithASlashAtItsEnd", PlainFolder() + "\\",
                                  PortOpenProblem::NotASerialDevice},
                      FailureCase{"AReadOnlyFile", ReadOnlyFile(), PortOpenProblem::NotASerialDevice}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortOpenFailureWin32Text, AFolderIsNoPortRatherThanBusy)
{
    const std::string folder = WindowsFolder();
    Result<SerialPort, PortOpenFailure> port = SerialPort::Open(folder);
    ASSERT_FALSE(port);
    EXPECT_EQ(DescribePortFailure(port.Error()), folder + " nie jest portem szeregowym");
}

TEST(PortOpenFailureWin32Text, AFileAnotherProgramHoldsIsNoPortRatherThanBusy)
{
    const std::string name = PlainFile();
    // Held with no sharing at all: our open is refused with a sharing violation.
    const UniqueHandle holder(::CreateFileW(Widen(name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.Valid());
    Result<SerialPort, PortOpenFailure> port = SerialPort::Open(name);
    ASSERT_FALSE(port);
    EXPECT_EQ(port.Error().problem, PortOpenProblem::NotASerialDevice);
    EXPECT_EQ(DescribePortFailure(port.Error()), name + " nie jest portem szeregowym");
}

// A name that looks like COM5 but is no port name is refused before anything is opened, and the
// reason shows what makes it another name.
TEST(PortOpenFailureWin32Text, ACharacterThatCannotBeSeenIsShownByItsCode)
{
    const std::pair<const char*, const char*> cases[] = {
        {"COM5\u200B", "COM5<U+200B> nie jest portem szeregowym"},
        {"\u0421OM5", "<U+0421>OM5 nie jest portem szeregowym"},
    };
    for (const auto& [name, reason] : cases) {
        Result<SerialPort, PortOpenFailure> port = SerialPort::Open(name);
        ASSERT_FALSE(port) << name;
        EXPECT_EQ(port.Error().problem, PortOpenProblem::NotASerialDevice) << name;
        EXPECT_EQ(DescribePortFailure(port.Error()), reason);
    }
}

TEST(PortOpenFailureWin32Text, AccessDeniedOnADeviceNameStillMeansBusy)
{
    // What Wine cannot show on a port (it lets a second program open it) is asked of the
    // explanation itself: a device is held by another program even when it answers for its
    // attributes.
    for (const char* name : {"COM5", "\\\\.\\COM5", "NUL"}) {
        EXPECT_EQ(ExplainPortError(name, SystemError(ERROR_ACCESS_DENIED)).problem, PortOpenProblem::Busy)
            << name;
        EXPECT_EQ(ExplainPortError(name, SystemError(ERROR_SHARING_VIOLATION)).problem, PortOpenProblem::Busy)
            << name;
    }
    EXPECT_EQ(DescribePortFailure(ExplainPortError("COM5", SystemError(ERROR_ACCESS_DENIED))),
              "Port COM5 jest zajęty przez inny program");
}

TEST(SerialPortListWin32, ListsThePortsWineMapsInNaturalOrder)
{
    const Result<std::vector<std::string>> ports = ListSerialPorts();
    ASSERT_TRUE(ports) << ports.Error().text;
    EXPECT_NE(std::find(ports->begin(), ports->end(), MappedPort), ports->end());
    EXPECT_NE(std::find(ports->begin(), ports->end(), "COM15"), ports->end());
    EXPECT_TRUE(std::is_sorted(ports->begin(), ports->end(), NaturallyBefore));
}

}  // namespace
