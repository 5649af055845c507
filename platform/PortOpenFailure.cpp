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

std::string Busy(const std::string& path)
{
    const std::optional<PortHolder> holder = FindPortHolder(path);
    if (!holder)
        return "Port " + path + " jest zajęty przez inny program";
    return "Port " + path + " jest zajęty przez program " + holder->program + " (PID "
        + std::to_string(holder->pid) + ")";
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
        return {PortOpenProblem::Busy, Busy(path)};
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
