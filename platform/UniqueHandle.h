#pragma once

#include "platform/Result.h"

// Owns one Win32 kernel object HANDLE (a file, a device, a port) and closes it exactly once. Both
// null and INVALID_HANDLE_VALUE mean "none": CreateFileW reports failure with the second, most
// other calls with the first.
class UniqueHandle {
public:
    using Handle = void*;  // HANDLE, without bringing <windows.h> into every user of this header

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(Normal(handle)) { }
    ~UniqueHandle() { Reset(); }

    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) { }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept;
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    Handle Get() const noexcept { return handle_; }
    bool Valid() const noexcept { return handle_ != nullptr; }
    Handle Release() noexcept;
    void Reset(Handle handle = nullptr) noexcept;

    // Closes now, or says why CloseHandle failed: a save must not ignore a failed close.
    Result<void> Close();

private:
    static Handle Normal(Handle handle) noexcept;

    Handle handle_ = nullptr;
};
