/*
 * Every handle given up leaves null behind, so moves, Reset and Close never close it twice.
 */
#include "platform/UniqueHandle.h"

#include <windows.h>

#include <utility>

UniqueHandle::Handle UniqueHandle::Normal(Handle handle) noexcept
{
    // With both "none" values stored as null, the other methods need to test only for null.
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

UniqueHandle::Handle UniqueHandle::Release() noexcept { return std::exchange(handle_, nullptr); }

void UniqueHandle::Reset(Handle handle) noexcept
{
    if (handle_ != nullptr)
        ::CloseHandle(handle_);
    handle_ = Normal(handle);
}

Result<void> UniqueHandle::Close()
{
    const Handle handle = Release();
    // handle_ is already null here, so a failure is not retried by the destructor.
    if (handle != nullptr && !::CloseHandle(handle))
        return Failure(SystemError(static_cast<int>(::GetLastError())));
    return {};
}
