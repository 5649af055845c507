#pragma once

// A stand-in for what the system says about its serial ports, in a temporary folder of its own
// that goes when the object does: /sys/class/tty with its registered ports, and /dev with the
// lasting names udev links into serial/by-id.

#include <filesystem>
#include <string>
#include <vector>

class FakeSerialTree {
public:
    // `name` tells this tree's folder from other tests' trees.
    explicit FakeSerialTree(const std::string& name);
    ~FakeSerialTree();
    FakeSerialTree(const FakeSerialTree&) = delete;
    FakeSerialTree& operator=(const FakeSerialTree&) = delete;

    // The stand-ins for /sys/class/tty, /dev and /dev/serial/by-id.
    const std::filesystem::path& TtyClass() const { return ttyClass_; }
    const std::filesystem::path& Dev() const { return dev_; }
    const std::filesystem::path& ById() const { return byId_; }

    // A registered tty; with `hasDevice`, hardware is behind it. `uartType` is its type attribute.
    void AddPort(const std::string& name, bool hasDevice = true, const char* uartType = nullptr);

    // A device node in the stand-in /dev.
    void AddDeviceNode(const std::string& name);

    // A lasting name in serial/by-id linking to `target`, e.g. "../../ttyUSB0" as udev links.
    void AddLastingName(const std::string& name, const std::filesystem::path& target);

    // The registered ports as "/dev/<name>", in the order the folder lists them; only those of
    // `names`, when given.
    std::vector<std::string> PortsInListingOrder(const std::vector<std::string>& names = {}) const;

private:
    std::filesystem::path root_;
    std::filesystem::path ttyClass_;
    std::filesystem::path devices_;
    std::filesystem::path dev_;
    std::filesystem::path byId_;
};
