#include "platform/PortOpenFailure.h"

#include "platform/PortHolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool InGroup(gid_t group)
{
    if (::getegid() == group)
        return true;
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    return std::ranges::find(groups, group) != groups.end();
}

// The group whose members could open the device, when the user is not one of them: on Debian,
// serial adapters belong to "dialout" and a new user is not in it.
std::optional<std::string> GroupThatWouldGrantAccess(const std::string& path)
{
    struct stat device{};
    if (::stat(path.c_str(), &device) != 0)
        return std::nullopt;
    const mode_t readWrite = S_IRGRP | S_IWGRP;
    if ((device.st_mode & readWrite) != readWrite || InGroup(device.st_gid))
        return std::nullopt;
    if (const group* owner = ::getgrgid(device.st_gid))
        return std::string(owner->gr_name);
    return std::to_string(device.st_gid);
}

// "sleep (PID 12)", "a (PID 12) i b (PID 13)", "a (PID 12), b (PID 13) i c (PID 14)".
std::string Names(const std::vector<PortHolder>& holders)
{
    std::string names;
    for (std::size_t i = 0; i < holders.size(); ++i) {
        if (i > 0)
            names += i + 1 == holders.size() ? " i " : ", ";
        names += holders[i].program + " (PID " + std::to_string(holders[i].pid) + ")";
    }
    return names;
}

// Those who hold the device at `path`: the other processes when there are any, else this one when
// it has the device open itself.
std::vector<PortHolder> HoldersOf(const std::string& path)
{
    struct stat device{};
    if (::stat(path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return {};
    std::vector<PortHolder> holders = FindPortHolders(device.st_rdev);
    std::vector<PortHolder> others = OtherThanOurselves(holders);
    return others.empty() ? holders : others;
}

}  // namespace

PortOpenFailure ExplainPortError(const std::string& path, int error)
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        if (path.empty())
            return {PortOpenProblem::Missing, "Nie podano nazwy portu"};
        return {PortOpenProblem::Missing, "Urządzenie " + path + " nie istnieje"};
    case EACCES:
    case EPERM: {
        std::string reason = "Brak uprawnień do " + path;
        if (const std::optional<std::string> group = GroupThatWouldGrantAccess(path))
            reason += ": użytkownik nie należy do grupy " + *group;
        return {PortOpenProblem::NoPermission, reason};
    }
    case EBUSY:
    case EWOULDBLOCK:
        return PortBusy(path, HoldersOf(path));
    case ENOTTY:
    case EISDIR:
        return NotASerialDevice(path);
    default:
        return {PortOpenProblem::Other, "Nie można otworzyć " + path + ": " + std::strerror(error)};
    }
}

PortOpenFailure LineNotConfigured(const std::string& path)
{
    return {PortOpenProblem::LineNotConfigured,
            "Nie można ustawić parametrów linii (2400 bit/s, 8N1) portu " + path};
}

PortOpenFailure NotASerialDevice(const std::string& path)
{
    return {PortOpenProblem::NotASerialDevice, path + " nie jest portem szeregowym"};
}

PortOpenFailure PortBusy(const std::string& path, const std::vector<PortHolder>& holders)
{
    const std::string port = "Port " + path + " jest zajęty przez ";
    if (holders.empty())
        return {PortOpenProblem::Busy, port + "inny program"};
    return {PortOpenProblem::Busy, port + (holders.size() == 1 ? "program " : "programy ") + Names(holders)};
}
