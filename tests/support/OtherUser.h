#pragma once

// Work done in a child process that has given up root for another user, for tests that show what
// a save does when it is not run as root.

#include <functional>
#include <sys/types.h>

// The user and group that own nothing on a Debian system.
inline constexpr uid_t NobodyUid = 65534;
inline constexpr gid_t NobodyGid = 65534;

// What `work` returned, as the exit status of a child that ran it as `uid`/`gid` without
// supplementary groups; -1 when the child could not become that user, threw, or was killed.
// Only root can do this.
int RunAsUser(uid_t uid, gid_t gid, const std::function<int()>& work);
