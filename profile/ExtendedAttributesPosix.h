#pragma once

// A file's extended attributes, its access ACL among them (system.posix_acl_access), carried over
// to the file that replaces it.

#include <filesystem>

namespace profile::disk {

// Gives the open file `to` every extended attribute of `from` that the system lets this process
// read there and set here. The others are left behind: they are not the settings, and a save that
// failed over them would keep the user from saving at all. `from` itself is read, not a link's
// target.
void CopyExtendedAttributes(const std::filesystem::path& from, int to);

}  // namespace profile::disk
