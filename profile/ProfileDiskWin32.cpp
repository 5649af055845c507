#include "profile/ProfileDisk.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileSave.h"

#include "platform/FileNameWin32.h"
#include "platform/UniqueHandle.h"
#include "platform/Win32Text.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace profile::disk {

namespace {

static_assert(MaxFileSize == 1024 * 1024, "the reasons below name the limit");
constexpr std::string_view TooLarge = "The file is larger than 1 MiB, the most a settings file may hold.";

Failed<Error> SystemFailure(DWORD error) { return Failure(SystemError(static_cast<int>(error))); }

Failed<Error> LastError() { return SystemFailure(::GetLastError()); }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::string NotAFile(DWORD fileType)
{
    switch (fileType) {
    case FILE_TYPE_PIPE: return "It is a pipe, not a file.";
    case FILE_TYPE_CHAR: return "It is a device, not a file.";
    default: return "It is not a regular file.";
    }
}

Failed<Error> Unusable(std::string problem) { return Failure(Error{.text = std::move(problem)}); }

// What a file that is not there is read as, or why it could not be read.
Result<LoadedFile> NotOpened(DWORD error)
{
    if (IsMissing(error))
        return LoadedFile{};
    return SystemFailure(error);
}

}  // namespace

Result<LoadedFile> Load(const FilePath& file)
{
    // Looked at before opening: a name such as COM1 or a pipe's is no file to be opened and read.
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return NotOpened(::GetLastError());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Unusable("It is a folder, not a file.");

    // Others may go on reading, writing and replacing the file while we read it.
    UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid()) {
        return NotOpened(::GetLastError());
    }
    // The name may have been swapped for something else since.
    if (const DWORD type = ::GetFileType(handle.Get()); type != FILE_TYPE_DISK)
        return Unusable(NotAFile(type));
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle.Get(), &size))
        return LastError();
    if (static_cast<std::uintmax_t>(size.QuadPart) > MaxFileSize)
        return Unusable(std::string(TooLarge));

    // The size is only a hint: the file may grow while it is read, and the limit still holds.
    std::string content(static_cast<std::size_t>(size.QuadPart) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            if (used > MaxFileSize)
                return Unusable(std::string(TooLarge));
            content.resize(std::min<std::size_t>(content.size() * 2 + 4096, MaxFileSize + 1));
        }
        DWORD got = 0;
        if (!::ReadFile(handle.Get(), content.data() + used, static_cast<DWORD>(content.size() - used), &got,
                        nullptr))
            return LastError();
        if (got == 0)
            break;
        used += got;
    }
    if (used > MaxFileSize)
        return Unusable(std::string(TooLarge));
    content.resize(used);

    return LoadedFile{true, std::move(content), (attributes & FILE_ATTRIBUTE_READONLY) != 0};
}

namespace {

// The folder part of `file`, with its separator, to put before a name beside it: empty for a file
// in the current folder.
std::wstring FolderOf(const FilePath& file) { return file.substr(0, FileNameStart(file)); }

// The user this program runs as; empty when it cannot be told.
std::vector<BYTE> CurrentUser()
{
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened))
        return {};
    const UniqueHandle token(opened);
    DWORD size = 0;
    (void)::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size == 0 || !::GetTokenInformation(token.Get(), TokenUser, user.data(), size, &size))
        return {};
    return user;
}

bool OwnedBy(const FilePath& file, const std::vector<BYTE>& user)
{
    if (user.empty())
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    const bool same =
        owner != nullptr && ::EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
    ::LocalFree(descriptor);
    return same;
}

// Why a save of a file that others hold open gives up, after trying for a while.
constexpr std::string_view HeldElsewhere =
    "Another program has the file open and lets no one else write to it.";

// Writes `bytes` over the file at `target` where it is, as Windows' own profile functions do: the
// whole new content with one write from its start, then the size set and everything flushed.
//
// Programs that have the file open may go on with what they allow others. The file is first opened
// letting others only read it, so that another save (another copy of this program) cannot write it
// meanwhile and two saves never mix. A program that has the file open to write it itself refuses
// that, even when it lets others write too (an editor may); the file is then opened sharing writing
// as well, as Windows' own profile functions open it, which succeeds only when every program that
// has it open lets others write it.
//
// Unlike a replace, this is not safe against a power cut: until the flush has finished, the disk
// may hold the old bytes, the new ones, or a mix of both (the start of the new text over the old,
// a shorter new text still followed by the end of the old one), so any line of the file, not only
// the value being saved, may be lost.
Result<void> WriteInPlace(const FilePath& target, std::string_view bytes)
{
    constexpr DWORD Sharing[] = {FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE};
    UniqueHandle handle;
    DWORD refused = ERROR_SUCCESS;
    for (const DWORD share : Sharing) {
        handle.Reset(::CreateFileW(target.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        refused = ::GetLastError();
        if (handle.Valid() || refused != ERROR_SHARING_VIOLATION)
            break;
    }
    if (!handle.Valid())
        return SystemFailure(refused);
    TRY(WriteAll(handle, bytes));
    if (!::SetEndOfFile(handle.Get()) || !::FlushFileBuffers(handle.Get()))
        return LastError();
    return {};
}

}  // namespace

namespace {

// The path the system gives the file or folder open as `handle`, through every link, in the form
// "\\?\C:\folder\name".
Result<FilePath> FinalPathOf(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED);
        if (length == 0)
            return LastError();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
}

// A folder's path without the separator at its end, to compare.
std::wstring_view WithoutEndSeparator(std::wstring_view folder)
{
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.remove_suffix(1);
    return folder;
}

// Whether `file` is the name that `final`, the path the system gives the file opened by it, ends in:
// the same name in the same folder, which no link led away from. False when its folder cannot be
// asked: the save then goes to `final`, which is that file all the same.
bool NamesItsOwnFile(const FilePath& file, const FilePath& final)
{
    const std::wstring folder = FolderOf(file);
    const UniqueHandle opened(::CreateFileW(folder.empty() ? L"." : folder.c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened.Valid())
        return false;
    const Result<FilePath> finalFolder = FinalPathOf(opened.Get());
    return finalFolder
        && os::SameNames(WithoutEndSeparator(*finalFolder), WithoutEndSeparator(FolderOf(final)))
        && os::SameNames(os::NameOf(file), os::NameOf(final));
}

}  // namespace

// The file a save replaces: through symbolic links, so that the links stay links and the file they
// lead to gets the new value (a new file beside it). Windows marks its own links as reparse points;
// Wine shows a Linux link as the file it leads to, with nothing to mark it. So the name is also
// compared with the path the system gives the file opened by it: a name that is that file's own is
// kept as it was written, and any other leads elsewhere, where the save goes.
Result<FilePath> ResolveLinks(const FilePath& file)
{
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return file;
    const UniqueHandle handle(::CreateFileW(file.c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid()) {
        // A dangling link: the save makes the file it names, as a save through a path would.
        return file;
    }
    Result<FilePath> final = FinalPathOf(handle.Get());
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return final;
    // Where the system cannot say, the name is taken as the file's own, as nothing marks it a link.
    if (!final || NamesItsOwnFile(file, *final))
        return file;
    return final;
}

// A save cut short by a crash or a power cut leaves its temporary file behind. One older than a
// minute is no save still going on, and only the user's own are the user's to remove. Nothing
// here may fail the save that is about to happen.
void RemoveStaleTempFiles(const FilePath& destination)
{
    constexpr auto StaleAfter = std::chrono::minutes(1);
    const std::wstring start = TempNameStart(destination);
    const std::vector<BYTE> user = CurrentUser();
    // FindFirstFileExW rather than std::filesystem's directory iterator, which would bring the C++
    // library's whole locale and stream machinery into the program.
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = FolderOf(destination) + start + L"*.tmp";
    const HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const std::unique_ptr<void, decltype(&::FindClose)> closeSearch(search, ::FindClose);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](FILETIME time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    do {
        if (!IsTempName(found.cFileName, start)
            || (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
            continue;
        const FilePath path = FolderOf(destination) + found.cFileName;
        const std::uint64_t age = ticks(now) - std::min(ticks(now), ticks(found.ftLastWriteTime));  // 100 ns
        if (age > std::chrono::duration_cast<std::chrono::nanoseconds>(StaleAfter).count() / 100
            && OwnedBy(path, user))
            ::DeleteFileW(path.c_str());
    } while (::FindNextFileW(search, &found));
}

namespace os {

FileName NameOf(const FilePath& file) { return file.substr(FileNameStart(file)); }

FilePath Beside(const FilePath& file, FileNameView name) { return FolderOf(file).append(name); }

// Windows' file names ignore case.
bool SameNames(FileNameView a, FileNameView b)
{
    return a.size() == b.size()
        && ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                  TRUE)
        == CSTR_EQUAL;
}

std::uint64_t ProcessNumber() { return ::GetCurrentProcessId(); }

// The new file gets the folder's inherited permissions, exactly as a file the program creates
// directly would.
Result<UniqueHandle> CreateNew(const FilePath& path)
{
    UniqueHandle handle(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid())
        return LastError();
    return handle;
}

bool AlreadyExists(const Error& error) { return error.systemCode == ERROR_FILE_EXISTS; }

Result<std::size_t> WriteSome(const UniqueHandle& file, std::string_view bytes)
{
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(file.Get(), bytes.data(), chunk, &written, nullptr))
        return LastError();
    if (written == 0)
        return SystemFailure(ERROR_DISK_FULL);
    return std::size_t{written};
}

// The new file looks like the old one: hidden stays hidden.
Result<void> KeepWhatTheOldFileHad(const FilePath& target, const UniqueHandle& temp)
{
    const DWORD old = ::GetFileAttributesW(target.c_str());
    constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
        | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (old == INVALID_FILE_ATTRIBUTES || (old & Kept) == 0)
        return {};
    FILE_BASIC_INFO information{};  // times of 0 stay as they are
    information.FileAttributes = old & Kept;
    if (!::SetFileInformationByHandle(temp.Get(), FileBasicInfo, &information, sizeof information))
        return LastError();
    return {};
}

Result<void> Flush(const UniqueHandle& file)
{
    if (!::FlushFileBuffers(file.Get()))
        return LastError();
    return {};
}

// A file that another program has open (an editor, a backup or a virus scanner reading it,
// another copy of this program) may refuse to be replaced: Windows refuses it while any of them
// does not share deletion, Wine while anyone has it open at all. It is then written in place. A
// program that lets nobody write to it may be done with it a moment later.
Result<Placed> PutInPlace(const FilePath& temp, const FilePath& target, std::string_view bytes)
{
    const bool exists = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    constexpr int Attempts = 10;
    constexpr DWORD PauseMs = 50;
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return Placed::Renamed;
        const DWORD refused = ::GetLastError();
        if (!exists || (refused != ERROR_ACCESS_DENIED && refused != ERROR_SHARING_VIOLATION))
            return SystemFailure(refused);
        const Result<void> written = WriteInPlace(target, bytes);
        if (written)
            return Placed::WrittenInPlace;
        if (written.Error().systemCode != ERROR_SHARING_VIOLATION)
            return Failure(written.Error());
        if (attempt == Attempts)
            return Failure(Error{.text = std::string(HeldElsewhere), .systemCode = ERROR_SHARING_VIOLATION});
        ::Sleep(PauseMs);
    }
}

// MoveFileExW's MOVEFILE_WRITE_THROUGH has already made the move last.
void MakeRenameLast(const FilePath&) { }

void Remove(const FilePath& file) { ::DeleteFileW(file.c_str()); }

}  // namespace os

}  // namespace profile::disk
