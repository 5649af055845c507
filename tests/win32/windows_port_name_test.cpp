// Which names the Windows program may open as a serial port, decided before anything is opened:
// a table of names against a list of the system's ports that the test makes up in place of
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM.

#include "serial/WindowsPortName.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

// What a com0com pair and a built-in port register.
const std::vector<std::string> Listed = {"COM1", "CNCA0", "CNCB0"};

struct NameCase {
    const char* what;
    std::string name;
    bool canBePort;
    bool listAsked;  // whether the decision needed the system's list
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.what; }

const NameCase NameCases[] = {
    // COM names in every form Windows opens them by, listed or not: a port being installed, or one
    // whose driver does not list it, opens by its COM name alone.
    {"bare", "COM5", true, false},
    {"lower case", "com5", true, false},
    {"mixed case", "Com5", true, false},
    {"device namespace", "\\\\.\\COM5", true, false},
    {"device namespace, lower case", "\\\\.\\com5", true, false},
    {"device namespace without parsing", "\\\\?\\COM5", true, false},
    {"two digits", "COM10", true, false},
    {"above the old limit of 255", "COM256", true, false},
    {"the highest number Windows hands out", "COM4096", true, false},
    // Names of the system's ports that are no COM names: only when listed.
    {"listed", "CNCA0", true, true},
    {"listed, other case", "cnca0", true, true},
    {"listed, device namespace", "\\\\.\\CNCB0", true, true},
    {"listed, device namespace without parsing", "\\\\?\\CNCA0", true, true},
    {"not listed", "CNCA1", false, true},
    {"not listed, device namespace", "\\\\.\\CNCA1", false, true},
    // Windows numbers ports from COM1, without leading zeros, up to COM4096.
    {"COM0", "COM0", false, true},
    {"leading zero", "COM05", false, true},
    {"above 4096", "COM4097", false, true},
    {"a number too long for any integer", "COM99999999999999999999", false, true},
    {"no number", "COM", false, true},
    {"letters after the number", "COM5x", false, true},
    {"a blank after the number", "COM5 ", false, true},
    {"a colon after the number", "COM5:", false, true},
    {"a sign", "COM+5", false, true},
    {"a path below the port", "\\\\.\\COM5\\x", false, true},
    // What opens, and is then no port: devices, files, pipes, disks.
    {"empty", "", false, false},
    {"the prefix alone", "\\\\.\\", false, false},
    {"the null device", "NUL", false, true},
    {"the console", "CON", false, true},
    {"the printer", "LPT1", false, true},
    {"a file in the current folder", "win.ini", false, true},
    {"a file", "C:\\file.txt", false, true},
    {"a file named like a port", "C:\\COM5", false, true},
    {"a volume", "\\\\.\\C:", false, true},
    {"a named pipe", "\\\\.\\pipe\\x", false, true},
    {"a disk", "\\\\.\\PhysicalDrive0", false, true},
    {"a share", "\\\\server\\COM5", false, true},
};

class WindowsPortName : public ::testing::TestWithParam<NameCase> { };

TEST_P(WindowsPortName, OpensOnlyWhatCanBeAPort)
{
    const NameCase& c = GetParam();
    bool asked = false;
    EXPECT_EQ(CanNameSerialPort(c.name,
                                [&] {
                                    asked = true;
                                    return Result<std::vector<std::string>>(Listed);
                                }),
              c.canBePort);
    EXPECT_EQ(asked, c.listAsked);
}

INSTANTIATE_TEST_SUITE_P(Names, WindowsPortName, ::testing::ValuesIn(NameCases), [](const auto& info) {
    // "listed, other case" as listed_other_case
    std::string name;
    for (const char c : std::string(info.param.what))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(WindowsPortNameList, TakesOnlyComNamesWhenThereIsNoListOrItCannotBeRead)
{
    const ListedSerialPorts none = [] {
        return Result<std::vector<std::string>>(std::vector<std::string>{});
    };
    const ListedSerialPorts unreadable = [] {
        return Result<std::vector<std::string>>(
            Failure(Error{.text = "unreadable", .detail = {}, .systemCode = 5}));
    };
    for (const ListedSerialPorts& list : {none, unreadable}) {
        EXPECT_TRUE(CanNameSerialPort("COM5", list));
        EXPECT_TRUE(CanNameSerialPort("\\\\.\\COM12", list));
        EXPECT_FALSE(CanNameSerialPort("CNCA0", list));
        EXPECT_FALSE(CanNameSerialPort("NUL", list));
    }
}

TEST(WindowsPortNameList, TakesCom0OnlyWhenItsDriverListsIt)
{
    const ListedSerialPorts listed = [] {
        return Result<std::vector<std::string>>(std::vector<std::string>{"COM0", "COM5000"});
    };
    EXPECT_TRUE(CanNameSerialPort("COM0", listed));
    EXPECT_TRUE(CanNameSerialPort("\\\\.\\COM5000", listed));
}

struct DeviceNameCase {
    std::string name;
    std::string opened;
};

TEST(WindowsPortDeviceName, OpensEveryPortInTheDeviceNamespace)
{
    // A bare CNCA0 would be a file of that name in the current folder.
    const DeviceNameCase cases[] = {
        {"COM5", "\\\\.\\COM5"},        {"com12", "\\\\.\\com12"},      {"CNCA0", "\\\\.\\CNCA0"},
        {"\\\\.\\COM5", "\\\\.\\COM5"}, {"\\\\?\\COM5", "\\\\?\\COM5"}, {"\\\\.\\CNCA0", "\\\\.\\CNCA0"},
    };
    for (const DeviceNameCase& c : cases)
        EXPECT_EQ(DeviceNamespaceName(c.name), c.opened) << c.name;
}

}  // namespace
