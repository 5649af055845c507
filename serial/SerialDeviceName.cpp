#include "serial/SerialDeviceName.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

bool StartsWithComIgnoringCase(std::string_view name)
{
    constexpr std::string_view prefix = "com";
    return name.size() > prefix.size()
        && std::equal(prefix.begin(), prefix.end(), name.begin(), [](char expected, char actual) {
               return expected == std::tolower(static_cast<unsigned char>(actual));
           });
}

}  // namespace

std::string SerialDevicePath(std::string_view portName)
{
    if (!StartsWithComIgnoringCase(portName))
        return std::string(portName);

    const std::string_view digits = portName.substr(3);
    if (digits.front() < '1' || digits.front() > '9')
        return std::string(portName);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::string(portName);

    return "/dev/ttyS" + std::to_string(number - 1);
}
