#include "serial/WindowsPortName.h"

#include <algorithm>
#include <charconv>

namespace {

// \\.\ and \\?\ both lead a name into the device namespace, where \\.\COM5 and \\?\COM5 are COM5.
constexpr std::string_view DeviceNamespace = "\\\\.\\";
constexpr std::string_view DevicePrefixes[] = {DeviceNamespace, "\\\\?\\"};

std::string_view WithoutDevicePrefix(std::string_view name)
{
    for (const std::string_view prefix : DevicePrefixes) {
        if (name.starts_with(prefix))
            return name.substr(prefix.size());
    }
    return name;
}

// Windows compares device names without regard to case: com5 is COM5.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

// The COM port database, which hands out the numbers of all ports installed the ordinary way,
// counts from COM1 and can hold at most 4096 of them. COM0, a number written with a leading zero
// (COM05 is not COM5) or above 4096 is no port Windows would name, unless its driver lists it.
constexpr unsigned HighestComNumber = 4096;

bool IsComName(std::string_view name)
{
    constexpr std::string_view com = "COM";
    if (name.size() <= com.size() || !SameIgnoringAsciiCase(name.substr(0, com.size()), com))
        return false;
    const std::string_view digits = name.substr(com.size());
    if (digits.front() < '1' || digits.front() > '9')
        return false;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() && end == digits.data() + digits.size() && number <= HighestComNumber;
}

}  // namespace

bool CanNameSerialPort(std::string_view portName, const ListedSerialPorts& listedPorts)
{
    const std::string_view name = WithoutDevicePrefix(portName);
    if (name.empty())
        return false;
    if (IsComName(name))
        return true;
    const Result<std::vector<std::string>> listed = listedPorts();
    return listed && std::any_of(listed->begin(), listed->end(), [&](const std::string& port) {
               return SameIgnoringAsciiCase(port, name);
           });
}

std::string DeviceNamespaceName(std::string_view portName)
{
    if (WithoutDevicePrefix(portName).size() != portName.size())
        return std::string(portName);
    return std::string(DeviceNamespace) + std::string(portName);
}

bool SamePortName(std::string_view a, std::string_view b)
{
    return SameIgnoringAsciiCase(WithoutDevicePrefix(a), WithoutDevicePrefix(b));
}
