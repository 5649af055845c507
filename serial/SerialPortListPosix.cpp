#include "serial/SerialPortListPosix.h"
#include "serial/SerialPortList.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string_view>
#include <sys/stat.h>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

// Virtual consoles and pseudo-terminals have no device behind them.
bool HasDevice(const std::filesystem::path& entry)
{
    struct stat status {};
    return ::stat((entry / "device").c_str(), &status) == 0;
}

// Serial-core drivers register every slot they might have; a slot with no UART behind it reports
// type 0. Drivers without the attribute (USB adapters, modems) are real ports.
bool IsUnusedUartSlot(const std::filesystem::path& entry)
{
    std::ifstream type(entry / "type");
    int uartType = -1;
    return type >> uartType && uartType == 0;
}

}  // namespace

Result<std::vector<std::string>> ListSerialPorts() { return ListSerialPorts("/sys/class/tty"); }

Result<std::vector<std::string>> ListSerialPorts(const std::filesystem::path& ttyClassFolder)
{
    // readdir rather than std::filesystem::directory_iterator: the order must be the kernel's.
    const std::unique_ptr<DIR, DirCloser> folder(::opendir(ttyClassFolder.c_str()));
    if (!folder)
        return Failure(SystemError(errno));

    std::vector<std::string> ports;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::filesystem::path path = ttyClassFolder / entry->d_name;
        if (HasDevice(path) && !IsUnusedUartSlot(path))
            ports.push_back("/dev/" + std::string(name));
    }
    return ports;
}

std::vector<StableSerialName> ListStableSerialNames(const std::vector<std::string>& ports,
                                                    const std::filesystem::path& byIdFolder)
{
    std::vector<StableSerialName> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(byIdFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        // The links are relative (../../ttyUSB0); the device is named by the file they end at, so a
        // tree laid out elsewhere for a test resolves the same way. A dangling link leads nowhere.
        std::error_code unresolved;
        const std::filesystem::path target = std::filesystem::canonical(entry->path(), unresolved);
        if (unresolved)
            continue;
        const std::string device = "/dev/" + target.filename().string();
        if (std::find(ports.begin(), ports.end(), device) != ports.end())
            names.push_back({entry->path().string(), device});
    }
    std::sort(names.begin(), names.end(),
              [](const StableSerialName& a, const StableSerialName& b) { return a.path < b.path; });
    return names;
}

Result<std::vector<ListedPort>> ListPortsToOffer() { return ListPortsToOffer("/sys/class/tty", "/dev/serial/by-id"); }

Result<std::vector<ListedPort>> ListPortsToOffer(const std::filesystem::path& ttyClassFolder,
                                                 const std::filesystem::path& byIdFolder)
{
    const std::vector<std::string> ports = TRY(ListSerialPorts(ttyClassFolder));
    std::vector<ListedPort> listed;
    for (const std::string& port : ports)
        listed.push_back({.name = port, .toolTip = port});
    // Kernel numbers follow the order of plugging in; the lasting names find the same adapter again.
    for (const StableSerialName& stable : ListStableSerialNames(ports, byIdFolder))
        listed.push_back({.name = stable.path, .toolTip = stable.path + " → " + stable.device});
    return listed;
}
