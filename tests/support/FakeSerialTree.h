#pragma once

// A stand-in for what the system says about its serial ports, in a temporary folder of its own
// that goes when the object does: /sys/class/tty with its registered ports, /sys/dev/char with
// their device numbers, /sys/devices with the USB adapters behind some of them, and /dev with the
// lasting names udev links into serial/by-id.

#include "support/Files.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A USB serial adapter as sysfs describes it.
struct FakeUsbAdapter {
    std::string vendorId = "0403";
    std::string productId = "6001";
    // Empty: the adapter has none, and sysfs no `serial` attribute.
    std::string serialNumber = "A10K3XYZ";
    // The USB device's folder name: bus 1, hub port 1, port 2.
    std::string usbPortPath = "1-1.2";
    std::string interfaceNumber = "00";
    // A CDC-ACM tty hangs on its USB interface itself; a usb-serial port (ttyUSB) on a port device
    // below the interface.
    bool cdcAcm = false;
};

class FakeSerialTree {
public:
    // `name` tells this tree's folder from other tests' trees.
    explicit FakeSerialTree(const std::string& name);

    // The stand-ins for /sys/class/tty, /sys/dev/char, /dev and /dev/serial/by-id.
    const std::filesystem::path& TtyClass() const { return ttyClass_; }
    const std::filesystem::path& CharDevices() const { return charDevices_; }
    const std::filesystem::path& Dev() const { return dev_; }
    const std::filesystem::path& ById() const { return byId_; }

    // A registered tty; with `hasDevice`, hardware is behind it. `uartType` is its type attribute.
    // With `number`, its device number leads to it as well.
    void AddPort(const std::string& name, bool hasDevice = true, const char* uartType = nullptr,
                 std::optional<dev_t> number = std::nullopt);

    // A tty registered as device `number` for a port of `adapter`, laid out as the kernel does: the
    // class entry and the number's entry are relative links into the devices folder, whose `device`
    // link leads back up to the port; and its node in the stand-in /dev. A port of that name
    // registered before is unplugged first, and the adapter's attributes replace those of whatever
    // was plugged into its socket.
    void AddUsbPort(const std::string& name, dev_t number, const FakeUsbAdapter& adapter);

    // The tty goes, as its adapter does when it is unplugged: its class entry, its number's entry
    // and its node.
    void RemovePort(const std::string& name);

    // The device number of what `path` leads to, e.g. a pseudo-terminal's device side; throws
    // when it leads nowhere.
    static dev_t NumberOf(const std::filesystem::path& path);

    // A device node in the stand-in /dev.
    void AddDeviceNode(const std::string& name);

    // A lasting name in serial/by-id linking to `target`, e.g. "../../ttyUSB0" as udev links; it
    // replaces a link of that name.
    void AddLastingName(const std::string& name, const std::filesystem::path& target);

    // The registered ports as "/dev/<name>", in the order the folder lists them; only those of
    // `names`, when given.
    std::vector<std::string> PortsInListingOrder(const std::vector<std::string>& names = {}) const;

private:
    TempFolder root_;
    void AddNumber(const std::string& name, dev_t number, const std::filesystem::path& device);

    std::filesystem::path ttyClass_;
    std::filesystem::path charDevices_;
    std::filesystem::path devices_;
    std::filesystem::path dev_;
    std::filesystem::path byId_;
    // The number's entry of each tty registered with one, by name.
    std::map<std::string, std::filesystem::path> numbers_;
};
