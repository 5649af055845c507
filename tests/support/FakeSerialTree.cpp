/*
 * Builds folders, files and symbolic links that mimic sysfs and /dev inside one temporary folder.
 * AddPort() makes a plain class entry, while AddUsbPort() lays out an adapter below the devices
 * folder and links the class entry and the number's entry to it. The map from port name to number
 * entry tells RemovePort() which link to delete, and AddNumber() keeps it in step when a number
 * passes to another port.
 */
#include "support/FakeSerialTree.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

// Members are initialised in the order the class declares them, so root_ must stay ahead of the
// paths built from it, and dev_ ahead of byId_.
FakeSerialTree::FakeSerialTree(const std::string& name)
    : root_("vorlin-" + name),
      ttyClass_(root_.Path() / "class-tty"),
      charDevices_(root_.Path() / "dev-char"),
      devices_(root_.Path() / "devices"),
      dev_(root_.Path() / "dev"),
      byId_(dev_ / "serial" / "by-id")
{
    fs::create_directories(ttyClass_);
    fs::create_directories(charDevices_);
    fs::create_directories(byId_);
}

void FakeSerialTree::AddPort(const std::string& name, bool hasDevice, const char* uartType,
                             std::optional<dev_t> number)
{
    fs::create_directories(ttyClass_ / name);
    if (hasDevice) {
        fs::create_directories(devices_ / name);
        fs::create_directory_symlink(devices_ / name, ttyClass_ / name / "device");
    }
    if (uartType != nullptr)
        std::ofstream(ttyClass_ / name / "type") << uartType << '\n';
    if (number)
        AddNumber(name, *number, ttyClass_ / name);
}

void FakeSerialTree::AddUsbPort(const std::string& name, dev_t number, const FakeUsbAdapter& adapter)
{
    // The class link made below cannot be created over an existing entry.
    RemovePort(name);

    const fs::path usbDevice = devices_ / "pci0000:00" / "0000:00:14.0" / "usb1" / adapter.usbPortPath;
    // The interface number is read as hexadecimal and written in decimal: "0a" on port 1-1.2 gives
    // the folder 1-1.2:1.10.
    const fs::path usbInterface = usbDevice
        / (adapter.usbPortPath + ":1." + std::to_string(std::stoi(adapter.interfaceNumber, nullptr, 16)));
    fs::create_directories(usbInterface);
    std::ofstream(usbDevice / "idVendor") << adapter.vendorId << '\n';
    std::ofstream(usbDevice / "idProduct") << adapter.productId << '\n';
    fs::remove(usbDevice / "serial");
    if (!adapter.serialNumber.empty())
        std::ofstream(usbDevice / "serial") << adapter.serialNumber << '\n';
    std::ofstream(usbInterface / "bInterfaceNumber") << adapter.interfaceNumber << '\n';

    // By default ttyUSB0 lands in 1-1.2:1.0/ttyUSB0/tty/ttyUSB0; with cdcAcm, ttyACM0 lands in
    // 1-1.2:1.0/tty/ttyACM0. In both, the device link made below reads "../..".
    const fs::path port = adapter.cdcAcm ? usbInterface : usbInterface / name;
    const fs::path tty = port / "tty" / name;
    fs::create_directories(tty);
    // RemovePort() leaves the devices folder alone, so a port plugged in again finds its old link
    // here.
    fs::remove(tty / "device");
    fs::create_directory_symlink(fs::relative(port, tty), tty / "device");
    fs::create_directory_symlink(fs::relative(tty, ttyClass_), ttyClass_ / name);
    AddNumber(name, number, tty);
    AddDeviceNode(name);
}

void FakeSerialTree::AddNumber(const std::string& name, dev_t number, const fs::path& device)
{
    const fs::path entry =
        charDevices_ / (std::to_string(major(number)) + ":" + std::to_string(minor(number)));
    // The number is handed on: whatever had it before has gone.
    std::erase_if(numbers_, [&](const auto& registered) { return registered.second == entry; });
    // Had the earlier port kept its record, removing that port would delete the link that now
    // belongs to this one.
    fs::remove(entry);
    fs::create_directory_symlink(fs::relative(device, charDevices_), entry);
    numbers_[name] = entry;
}

void FakeSerialTree::RemovePort(const std::string& name)
{
    // For a USB port this deletes the link, not the adapter's folder it leads to; an entry from
    // AddPort() is a real folder and goes with its contents.
    fs::remove_all(ttyClass_ / name);
    fs::remove(dev_ / name);
    if (const auto number = numbers_.find(name); number != numbers_.end()) {
        fs::remove(number->second);
        numbers_.erase(number);
    }
}

dev_t FakeSerialTree::NumberOf(const fs::path& path)
{
    struct stat node { };
    if (::stat(path.c_str(), &node) != 0)
        throw std::runtime_error("no device at " + path.string());
    // st_rdev is the number of the device the node stands for; st_dev would be that of the file
    // system holding the node.
    return node.st_rdev;
}

void FakeSerialTree::AddDeviceNode(const std::string& name) { std::ofstream(dev_ / name).put('\n'); }

void FakeSerialTree::AddLastingName(const std::string& name, const fs::path& target)
{
    fs::remove(byId_ / name);
    fs::create_symlink(target, byId_ / name);
}

std::vector<std::string> FakeSerialTree::PortsInListingOrder(const std::vector<std::string>& names) const
{
    std::vector<std::string> ordered;
    // directory_iterator promises no particular order and nothing is sorted here, so the result
    // shows the folder's own order. Requested names that are not registered are left out.
    for (const auto& entry : fs::directory_iterator(ttyClass_)) {
        const std::string name = entry.path().filename();
        if (names.empty() || std::find(names.begin(), names.end(), name) != names.end())
            ordered.push_back("/dev/" + name);
    }
    return ordered;
}
