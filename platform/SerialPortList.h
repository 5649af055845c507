#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The serial ports that the kernel has registered, as device paths (/dev/ttyUSB0), in the order the
// kernel lists them. Nothing when the listing itself cannot be read. The folder is a parameter so
// that other trees can be listed in its place.
std::optional<std::vector<std::string>> ListSerialPorts(
    const std::filesystem::path& ttyClassFolder = "/sys/class/tty");
