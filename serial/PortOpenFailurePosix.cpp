/*
 * Turns an errno value into a kind of failure, then looks at the device for a group or for holders
 * where the kind calls for them. These lookups come after the failed attempt, so they may find
 * nothing; the kind stands regardless.
 */
#include "serial/PortOpenFailure.h"

#include "serial/PortHolderPosix.h"

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool InGroup(gid_t group)
{
    // Checked separately because getgroups need not list the effective group.
    if (::getegid() == group)
        return true;
    // The first call only counts, the second fills the list. An error in either gives -1, clamped
    // to 0, and the user then counts as outside the group.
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
    // The group needs both bits: mode 0660 qualifies, 0640 does not.
    if ((device.st_mode & readWrite) != readWrite || InGroup(device.st_gid))
        return std::nullopt;
    if (const group* owner = ::getgrgid(device.st_gid))
        return std::string(owner->gr_name);
    // A group without a name entry is given by its number.
    return std::to_string(device.st_gid);
}

}  // namespace

PortOpenFailure ExplainPortError(const std::string& path, const Error& error)
{
    PortOpenFailure failure;
    failure.path = path;
    switch (error.systemCode) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        failure.problem = PortOpenProblem::Missing;
        return failure;
    case EACCES:
    case EPERM:
        failure.problem = PortOpenProblem::NoPermission;
        failure.group = GroupThatWouldGrantAccess(path).value_or("");
        return failure;
    case EBUSY:
    case EWOULDBLOCK:
        return PortBusy(path, PortHoldersOf(path));
    case ENOTTY:
    case EISDIR:
        return NotASerialDevice(path);
    default:
        // The problem keeps its default, Other, so the system's text carries the explanation.
        failure.systemText = error.text;
        return failure;
    }
}
