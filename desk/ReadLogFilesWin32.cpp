/*
 * Does the disk work of the read log through the Win32 API, and takes the local time from it.
 * AppendToFile answers false when the day's file or its folder is missing; ReadLog::Append then
 * makes the folder and calls PlaceNewFile, which writes the bytes under a temporary name and moves
 * them into place. Failures carry the number from GetLastError, so it is read before any clean-up
 * call that could overwrite it.
 */
#include "desk/ReadLogFiles.h"

#include "platform/FileNameWin32.h"
#include "platform/UniqueHandle.h"
#include "platform/Win32Text.h"

#include <windows.h>

#include <atomic>
#include <memory>

namespace readlog {

namespace {

Failed<Error> SystemFailure(DWORD error) { return Failure(SystemError(static_cast<int>(error))); }

Failed<Error> LastError() { return SystemFailure(::GetLastError()); }

// Writes all of `bytes` with one WriteFile, or says why not.
Result<void> WriteWhole(const UniqueHandle& handle, std::string_view bytes)
{
    DWORD written = 0;
    if (!::WriteFile(handle.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        return LastError();
    // WriteFile can succeed with fewer bytes than asked for; that counts as a full disk, so a line
    // cut short is never reported as written.
    if (written != bytes.size())
        return SystemFailure(ERROR_DISK_FULL);
    return {};
}

// A name beside `file` that no other program or call uses: the process and a count.
FilePath TempBeside(const FilePath& file)
{
    // Atomic, so that calls on two threads get different counts. The first call in process 412 for
    // 2026-12-18.csv gives .2026-12-18.csv.412-0. It lies in the same folder because the later
    // move, made without MOVEFILE_COPY_ALLOWED, cannot cross volumes.
    static std::atomic<unsigned> count{0};
    const std::size_t nameStart = FileNameStart(file);
    return file.substr(0, nameStart) + L"." + file.substr(nameStart) + L"." + std::to_wstring(::GetCurrentProcessId())
           + L"-" + std::to_wstring(count++);
}

// A search handle is closed with FindClose, not CloseHandle, hence an owner of its own.
struct FindCloser {
    void operator()(HANDLE find) const noexcept { ::FindClose(find); }
};
using UniqueFind = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindCloser>;

}  // namespace

FilePath InFolder(const FilePath& folder, std::string_view name)
{
    // An empty folder gives the bare name: a backslash before it would point at the root of the
    // drive.
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/')
        return folder + Widen(name);
    return folder + L'\\' + Widen(name);
}

Result<void> MakeFolder(const FilePath& folder)
{
    if (::CreateDirectoryW(folder.c_str(), nullptr))
        return {};
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS)
        return SystemFailure(error);
    // ERROR_ALREADY_EXISTS does not tell a folder from a file of that name, so the attributes
    // decide.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastError();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return SystemFailure(ERROR_DIRECTORY);  // a file has the folder's name
    return {};
}

Result<bool> AppendToFile(const FilePath& file, std::string_view bytes)
{
    // FILE_APPEND_DATA without FILE_WRITE_DATA: each write lands whole at the end, wherever another
    // program's writes left it. Others may go on reading, appending and removing the file.
    UniqueHandle handle(::CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid()) {
        const DWORD error = ::GetLastError();
        // The first means that the folder lacks the file, the second that the folder itself is
        // missing; either sends ReadLog::Append on to make them.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return false;
        return SystemFailure(error);
    }
    TRY(WriteWhole(handle, bytes));
    // Closed here rather than by the destructor, so that a failed close reaches the caller.
    TRY(handle.Close());
    return true;
}

Result<bool> PlaceNewFile(const FilePath& file, std::string_view bytes)
{
    const FilePath temp = TempBeside(file);
    UniqueHandle handle(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
    if (!handle.Valid())
        return LastError();
    Result<void> written = WriteWhole(handle, bytes);
    if (written)
        written = handle.Close();
    // After a failed write the handle is still open. It was opened with share mode 0, which
    // refuses a delete or a move by name, so it must be closed before either.
    handle.Reset();
    if (!written) {
        ::DeleteFileW(temp.c_str());
        return Failure(written.Error());
    }
    // Without MOVEFILE_REPLACE_EXISTING the move puts the whole file in place, and fails when one
    // is there already.
    if (::MoveFileExW(temp.c_str(), file.c_str(), 0))
        return true;
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temp.c_str());
    // Another program placed the file first; ReadLog::Append then appends its line to that one,
    // without a second header.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    return SystemFailure(error);
}

std::vector<std::string> FileNames(const FilePath& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE first = ::FindFirstFileW(InFolder(folder, "*").c_str(), &found);
    // Tested before the handle gets its owner: INVALID_HANDLE_VALUE is not null, so unique_ptr
    // would pass it to FindClose.
    if (first == INVALID_HANDLE_VALUE)
        return names;
    const UniqueFind find(first);
    // FindFirstFileW has already filled in the first entry, so it is looked at before the next is
    // asked for. The attribute test also drops "." and "..", which "*" matches.
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
            names.push_back(Narrow(found.cFileName));
    } while (::FindNextFileW(find.get(), &found));
    return names;
}

void RemoveFile(const FilePath& file) { ::DeleteFileW(file.c_str()); }

}  // namespace readlog

LocalMoment LocalMomentNow()
{
    // SYSTEMTIME holds the full year and months from 1, so nothing is added, unlike with the
    // std::tm of the POSIX version.
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    return {.year = local.wYear, .month = local.wMonth, .day = local.wDay,
            .hour = local.wHour, .minute = local.wMinute, .second = local.wSecond};
}

FilePath ReadLogFolderBeside(const FilePath& settingsFile)
{
    return settingsFile.substr(0, FileNameStart(settingsFile)) + L"odczyty";
}
