/*
 * Ownership moves by emptying the source through Release, so two objects never close the same
 * descriptor.
 */
#include "platform/UniqueFd.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int UniqueFd::Release() noexcept { return std::exchange(fd_, -1); }

void UniqueFd::Reset(int fd) noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

Result<void> UniqueFd::Close()
{
    // Given up before close(), so a failed close is not repeated by the destructor.
    const int fd = Release();
    if (fd >= 0 && ::close(fd) != 0)
        return Failure(SystemError(errno));
    return {};
}
