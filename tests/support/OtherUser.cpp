#include "support/OtherUser.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int CouldNotBecomeTheUser = 125;
constexpr int Threw = 126;

}  // namespace

int RunAsUser(uid_t uid, gid_t gid, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        // The group first: once the user is not root it may no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
            ::_exit(CouldNotBecomeTheUser);
        }
        try {
            ::_exit(work());
        } catch (...) {
            ::_exit(Threw);
        }
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    const int code = WEXITSTATUS(status);
    return code == CouldNotBecomeTheUser || code == Threw ? -1 : code;
}
