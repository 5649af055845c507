#include "serial/PortHolderPosix.h"

#include "serial/SerialLineDevicePosix.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The pseudo-terminal multiplexer: every master side is a descriptor on this device.
constexpr unsigned PtmxMajor = 5;
constexpr unsigned PtmxMinor = 2;

std::optional<pid_t> ProcessId(const fs::path& entry)
{
    const std::string name = entry.filename().string();
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size())
        return std::nullopt;
    return pid;
}

// The number of the pseudo-terminal whose master side this descriptor is, as the kernel tells it
// in the descriptor's fdinfo ("tty-index:").
std::optional<unsigned> MasterIndex(const fs::path& process, const fs::path& fd)
{
    std::ifstream info(process / "fdinfo" / fd.filename());
    for (std::string line; std::getline(info, line);) {
        constexpr std::string_view Key = "tty-index:";
        if (!line.starts_with(Key))
            continue;
        const std::size_t digits = line.find_first_not_of(" \t", Key.size());
        unsigned index = 0;
        if (digits == std::string::npos
            || std::from_chars(line.data() + digits, line.data() + line.size(), index).ec != std::errc())
            return std::nullopt;
        return index;
    }
    return std::nullopt;
}

struct Descriptors {
    bool device = false;      // one on the device itself
    bool masterSide = false;  // the master side of the device, a pseudo-terminal's
};

Descriptors DescriptorsOn(const fs::path& process, dev_t device)
{
    const std::optional<unsigned> ptyIndex = PseudoTerminalIndex(device);
    Descriptors found;
    std::error_code error;
    for (fs::directory_iterator fd(process / "fd", error), end; !error && fd != end; fd.increment(error)) {
        // stat() follows the descriptor's link to the inode, so a device opened through a symlink
        // such as /dev/serial/by-id/... is still recognised.
        struct stat opened{};
        if (::stat(fd->path().c_str(), &opened) != 0 || !S_ISCHR(opened.st_mode))
            continue;
        if (opened.st_rdev == device)
            found.device = true;
        else if (ptyIndex && ::major(opened.st_rdev) == PtmxMajor && ::minor(opened.st_rdev) == PtmxMinor
                 && MasterIndex(process, fd->path()) == ptyIndex)
            found.masterSide = true;
    }
    return found;
}

std::string CommandName(const fs::path& process)
{
    std::string name;
    std::getline(std::ifstream(process / "comm"), name);
    return name;
}

}  // namespace

std::vector<PortHolder> FindPortHolders(dev_t device)
{
    std::vector<PortHolder> holders;
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        const std::optional<pid_t> pid = ProcessId(entry->path());
        if (!pid)
            continue;
        const Descriptors descriptors = DescriptorsOn(entry->path(), device);
        // This process is named even where it plays the other end as well, as a test does: when it
        // has the device open, it is a holder all the same.
        if (descriptors.device && (!descriptors.masterSide || *pid == ::getpid()))
            holders.push_back({.pid = *pid, .program = CommandName(entry->path())});
    }
    std::ranges::sort(holders, {}, &PortHolder::pid);
    return holders;
}

std::vector<PortHolder> OtherThanOurselves(std::vector<PortHolder> holders)
{
    std::erase_if(holders,
                  [ourselves = ::getpid()](const PortHolder& holder) { return holder.pid == ourselves; });
    return holders;
}

std::vector<PortHolder> PortHoldersOf(const std::string& path)
{
    struct stat device{};
    if (::stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return {};
    std::vector<PortHolder> holders = FindPortHolders(device.st_rdev);
    std::vector<PortHolder> others = OtherThanOurselves(holders);
    return others.empty() ? holders : others;
}
