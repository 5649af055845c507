#include "serial/SerialDeviceIdentityPosix.h"
#include "serial/SerialDeviceIdentity.h"

#include <fstream>
#include <string>
#include <sys/sysmacros.h>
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

}  // namespace

// Told by the device opened, not by the name it was opened as (see SerialDeviceIdentityPosix.h).
std::optional<SerialDeviceIdentity> IdentifySerialDevice(std::string_view, SerialPort::Device device)
{
    return IdentifySerialDevice(device, "/sys/dev/char");
}

std::optional<SerialDeviceIdentity> IdentifySerialDevice(SerialPort::Device device,
                                                         const fs::path& charDeviceFolder)
{
    // The kernel's entry for a character device is a relative link into /sys/devices, as is its
    // `device` link; the path must be resolved one component at a time, as canonical() does, for
    // them to lead where the kernel means. Pseudo-terminals have no entry, virtual consoles no
    // `device`.
    const std::string number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::error_code unresolved;
    const fs::path port = fs::canonical(charDeviceFolder / number / "device", unresolved);
    if (unresolved)
        return std::nullopt;

    // Up from the port (a usb-serial port below its interface, or a CDC-ACM interface itself) to the
    // first folder that describes a USB device; the folder passed on the way is the interface.
    fs::path interfaceFolder = port;
    for (fs::path folder = port; folder.has_relative_path(); folder = folder.parent_path()) {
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
