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
    // Windows' device namespace, where its program opens every COM name (and the only place COM10
    // and above can be opened there): \\.\COM5 is COM5, and so is \\?\COM5, which Windows also
    // takes.
    constexpr std::string_view deviceNamespacePrefixes[] = {"\\\\.\\", "\\\\?\\"};
    std::string_view name = portName;
    for (const std::string_view prefix : deviceNamespacePrefixes) {
        if (name.starts_with(prefix)) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    if (!StartsWithComIgnoringCase(name))
        return std::string(portName);

    const std::string_view digits = name.substr(3);
    if (digits.front() < '1' || digits.front() > '9')
        return std::string(portName);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::string(portName);

    return "/dev/ttyS" + std::to_string(number - 1);
}
