/*
 * Searches /proc for a process that has a given character device open. Each numeric entry there is
 * a process, and its "fd" folder holds a link for every open descriptor. Devices are matched by
 * device number, so the name a process used does not matter.
 */
#include "platform/PortHolder.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::optional<pid_t> ProcessId(const fs::path& entry)
{
    const std::string name = entry.filename().string();
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a number: "self" fails at once, and "12ab" would parse as 12 but
    // stops short of the end.
    if (error != std::errc() || end != name.data() + name.size())
        return std::nullopt;
    return pid;
}

bool HasDeviceOpen(const fs::path& process, dev_t device)
{
    std::error_code error;
    // A folder that may not be listed, or whose process has just ended, sets `error` and ends the
    // loop, so that process counts as not having the device open.
    for (fs::directory_iterator fd(process / "fd", error), end; !error && fd != end; fd.increment(error)) {
        // stat() follows the descriptor's link to the inode, so a device opened through a symlink
        // such as /dev/serial/by-id/... is still recognised.
        struct stat opened{};
        if (::stat(fd->path().c_str(), &opened) == 0 && S_ISCHR(opened.st_mode) && opened.st_rdev == device)
            return true;
    }
    return false;
}

std::string CommandName(const fs::path& process)
{
    std::string name;
    // getline drops the newline that ends "comm"; the name stays empty if the process is gone by
    // now.
    std::getline(std::ifstream(process / "comm"), name);
    return name;
}

}  // namespace

std::optional<PortHolder> FindPortHolder(const std::string& path)
{
    struct stat device{};
    if (::stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return std::nullopt;

    // Our own process is only remembered, since another holder may still come later in the
    // listing.
    std::optional<PortHolder> ourselves;
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
        const std::optional<pid_t> pid = ProcessId(entry->path());
        if (!pid || !HasDeviceOpen(entry->path(), device.st_rdev))
            continue;
        PortHolder holder{.pid = *pid, .program = CommandName(entry->path())};
        // The first other process found ends the search, even if more have the device open.
        if (*pid != ::getpid())
            return holder;
        ourselves = std::move(holder);
    }
    return ourselves;
}
