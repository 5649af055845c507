#include "serial/SerialDeviceIdentity.h"

#include "serial/SerialDeviceName.h"

#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// One sysfs attribute without its line end; nothing when the device does not have it.
std::optional<std::string> ReadAttribute(const fs::path& folder, const char* name)
{
    std::ifstream file(folder / name);
    std::string value;
    if (!file || !std::getline(file, value))
        return std::nullopt;
    return value;
}

// The name the kernel registered the port under (ttyUSB0): a lasting name, or any other link, is
// followed to the device node it leads to, which udev names as the kernel does.
std::optional<std::string> KernelName(const std::string& portName)
{
    std::error_code unresolved;
    const fs::path node = fs::canonical(SerialDevicePath(portName), unresolved);
    if (unresolved)
        return std::nullopt;
    return node.filename().string();
}

}  // namespace

std::optional<SerialDeviceIdentity> IdentifySerialDevice(const std::string& portName,
                                                         const fs::path& ttyClassFolder)
{
    const std::optional<std::string> kernelName = KernelName(portName);
    if (!kernelName)
        return std::nullopt;

    // The class entry and its `device` link are relative links into /sys/devices; the path must be
    // resolved one component at a time, as canonical() does, for them to lead where the kernel
    // means. Pseudo-terminals have no entry, virtual consoles no `device`.
    std::error_code unresolved;
    const fs::path device = fs::canonical(ttyClassFolder / *kernelName / "device", unresolved);
    if (unresolved)
        return std::nullopt;

    // Up from the port (a usb-serial port below its interface, or a CDC-ACM interface itself) to the
    // first folder that describes a USB device; the folder passed on the way is the interface.
    fs::path interfaceFolder = device;
    for (fs::path folder = device; folder.has_relative_path(); folder = folder.parent_path()) {
        std::optional<std::string> vendorId = ReadAttribute(folder, "idVendor");
        std::optional<std::string> productId = ReadAttribute(folder, "idProduct");
        if (!vendorId || !productId) {
            interfaceFolder = folder;
            continue;
        }
        SerialDeviceIdentity identity{
            .vendorId = std::move(*vendorId),
            .productId = std::move(*productId),
            .interfaceNumber = ReadAttribute(interfaceFolder, "bInterfaceNumber").value_or(""),
            .serialNumber = ReadAttribute(folder, "serial").value_or(""),
            .usbPortPath = {},
        };
        if (identity.serialNumber.empty())
            identity.usbPortPath = folder.filename().string();
        return identity;
    }
    return std::nullopt;
}
