#include "profile/ProfileDisk.h"
#include "profile/ProfileFile.h"

#include "platform/FileNameWin32.h"
#include "platform/UniqueHandle.h"
#include "platform/Win32Text.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace profile::disk {

namespace {

static_assert(MaxFileSize == 1024 * 1024, "the reasons below name the limit");
constexpr std::string_view TooLarge = "The file is larger than 1 MiB, the most a settings file may hold.";

std::string LastErrorText() { return SystemErrorText(::GetLastError()); }

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

std::string NotAFile(DWORD fileType)
{
    switch (fileType) {
    case FILE_TYPE_PIPE: return "It is a pipe, not a file.";
    case FILE_TYPE_CHAR: return "It is a device, not a file.";
    default: return "It is not a regular file.";
    }
}

LoadedFile Unusable(std::string problem)
{
    LoadedFile loaded;
    loaded.problem = std::move(problem);
    return loaded;
}

LoadedFile Missing()
{
    LoadedFile loaded;
    loaded.status = LoadStatus::Missing;
    return loaded;
}

}  // namespace

LoadedFile Load(const FilePath& file)
{
    // Looked at before opening: a name such as COM1 or a pipe's is no file to be opened and read.
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return IsMissing(error) ? Missing() : Unusable(SystemErrorText(error));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Unusable("It is a folder, not a file.");

    // Others may go on reading, writing and replacing the file while we read it.
    UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid()) {
        const DWORD error = ::GetLastError();
        return IsMissing(error) ? Missing() : Unusable(SystemErrorText(error));
    }
    // The name may have been swapped for something else since.
    if (const DWORD type = ::GetFileType(handle.Get()); type != FILE_TYPE_DISK)
        return Unusable(NotAFile(type));
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle.Get(), &size))
        return Unusable(LastErrorText());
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
            return Unusable(LastErrorText());
        if (got == 0)
            break;
        used += got;
    }
    if (used > MaxFileSize)
        return Unusable(std::string(TooLarge));
    content.resize(used);

    LoadedFile loaded;
    loaded.status = LoadStatus::Loaded;
    loaded.content = std::move(content);
    loaded.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return loaded;
}

namespace {

// The folder part of `file`, with its separator, to put before a name beside it: empty for a file
// in the current folder.
std::wstring FolderOf(const FilePath& file) { return file.substr(0, FileNameStart(file)); }

// Temporary files are named ".<file name>.<TempIdLength letters or digits>.tmp".
constexpr std::size_t TempIdLength = 8;
constexpr std::wstring_view TempEnd = L".tmp";

std::wstring TempStart(const FilePath& destination)
{
    return std::wstring(L".").append(destination, FileNameStart(destination)).append(L".");
}

bool IsLetterOrDigit(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

bool IsTempName(std::wstring_view name, std::wstring_view start)
{
    // Windows' file names ignore case, and so does this.
    if (name.size() != start.size() + TempIdLength + TempEnd.size()
        || ::CompareStringOrdinal(name.data(), static_cast<int>(start.size()), start.data(),
                                  static_cast<int>(start.size()), TRUE)
            != CSTR_EQUAL
        || ::CompareStringOrdinal(name.data() + name.size() - TempEnd.size(),
                                  static_cast<int>(TempEnd.size()), TempEnd.data(),
                                  static_cast<int>(TempEnd.size()), TRUE)
            != CSTR_EQUAL)
        return false;
    const std::wstring_view id = name.substr(start.size(), TempIdLength);
    return std::all_of(id.begin(), id.end(), IsLetterOrDigit);
}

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

std::wstring RandomSuffix()
{
    static constexpr std::wstring_view Alphabet =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator = [] {
        std::uint64_t seed = static_cast<std::uint64_t>(::GetCurrentProcessId())
            ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (const std::exception&) {
            // the process id and the clock still make names that differ between processes and calls
        }
        return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<std::size_t> pick(0, Alphabet.size() - 1);
    std::wstring suffix(TempIdLength, L'\0');
    for (wchar_t& c : suffix)
        c = Alphabet[pick(generator)];
    return suffix;
}

// A new file in the destination's folder, removed again unless it has been moved into place. It
// gets the folder's inherited permissions, exactly as a file the program creates directly would.
class TempFile {
public:
    static std::optional<TempFile> CreateBeside(const FilePath& destination)
    {
        const std::wstring folder = FolderOf(destination);
        const std::wstring start = TempStart(destination);
        for (int attempt = 0; attempt < 100; ++attempt) {
            FilePath candidate = folder + start + RandomSuffix() + std::wstring(TempEnd);
            UniqueHandle handle(::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
            if (handle.Valid())
                return TempFile(std::move(candidate), std::move(handle));
            if (::GetLastError() != ERROR_FILE_EXISTS)
                return std::nullopt;
        }
        ::SetLastError(ERROR_FILE_EXISTS);
        return std::nullopt;
    }

    TempFile(TempFile&& other) noexcept
        : path_(std::move(other.path_)),
          handle_(std::move(other.handle_)),
          owned_(std::exchange(other.owned_, false))
    {
    }
    TempFile& operator=(TempFile&&) = delete;
    ~TempFile()
    {
        if (owned_) {
            handle_.Reset();
            ::DeleteFileW(path_.c_str());
        }
    }

    HANDLE Handle() const { return handle_.Get(); }
    const FilePath& Path() const { return path_; }
    bool Close() { return handle_.Close(); }
    void Release() { owned_ = false; }

private:
    TempFile(FilePath path, UniqueHandle handle)
        : path_(std::move(path)), handle_(std::move(handle)), owned_(true)
    {
    }

    FilePath path_;
    UniqueHandle handle_;
    bool owned_;
};

bool WriteAll(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

// Why a save of a file that others hold open gives up, after trying for a while.
constexpr std::string_view HeldElsewhere =
    "Another program has the file open and lets no one else write to it.";

// Writes `bytes` over the file at `target` where it is, as Windows' own profile functions do: the
// whole new content with one write from its start, then the size set and everything flushed.
// Programs that have the file open to read it may go on; nobody may write or replace it meanwhile,
// so that two saves never mix. Returns the error, or ERROR_SUCCESS.
//
// Unlike a replace, this is not safe against a power cut: until the flush has finished, the disk
// may hold the old bytes, the new ones, or a mix of both (the start of the new text over the old,
// a shorter new text still followed by the end of the old one), so any line of the file, not only
// the value being saved, may be lost.
DWORD WriteInPlace(const FilePath& target, std::string_view bytes)
{
    const UniqueHandle handle(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid())
        return ::GetLastError();
    if (!WriteAll(handle.Get(), bytes) || !::SetEndOfFile(handle.Get()) || !::FlushFileBuffers(handle.Get()))
        return ::GetLastError();
    return ERROR_SUCCESS;
}

}  // namespace

// The file a save replaces: through a symbolic link, so that the link stays a link and the file it
// leads to gets the new value.
FilePath ResolveLinks(const FilePath& file)
{
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return file;
    const UniqueHandle handle(::CreateFileW(file.c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid()) {
        // A dangling link: the save makes the file it names, as a save through a path would.
        return file;
    }
    std::wstring target(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            handle.Get(), target.data(), static_cast<DWORD>(target.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            throw WriteError(file, LastErrorText());
        if (length < target.size()) {
            target.resize(length);
            return target;
        }
        target.resize(length + 1);
    }
}

// A save cut short by a crash or a power cut leaves its temporary file behind. One older than a
// minute is no save still going on, and only the user's own are the user's to remove. Nothing
// here may fail the save that is about to happen.
void RemoveStaleTempFiles(const FilePath& destination)
{
    constexpr auto StaleAfter = std::chrono::minutes(1);
    const std::wstring start = TempStart(destination);
    const std::vector<BYTE> user = CurrentUser();
    // FindFirstFileExW rather than std::filesystem's directory iterator, which would bring the C++
    // library's whole locale and stream machinery into the program.
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = FolderOf(destination) + start + L"*" + std::wstring(TempEnd);
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                             nullptr, 0);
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

void Replace(const FilePath& file, const FilePath& target, std::string_view bytes)
{
    const DWORD oldAttributes = ::GetFileAttributesW(target.c_str());
    const bool exists = oldAttributes != INVALID_FILE_ATTRIBUTES;
    std::optional<TempFile> temp = TempFile::CreateBeside(target);
    if (!temp)
        throw WriteError(file, LastErrorText());
    if (!WriteAll(temp->Handle(), bytes))
        throw WriteError(file, LastErrorText());
    // Written through to the disk before it takes the old file's place, so that a power cut leaves
    // the old file or the new one, never an empty one.
    if (!::FlushFileBuffers(temp->Handle()) || !temp->Close())
        throw WriteError(file, LastErrorText());
    // The new file looks like the old one: hidden stays hidden.
    if (exists) {
        constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
            | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if ((oldAttributes & Kept) != 0
            && !::SetFileAttributesW(temp->Path().c_str(), oldAttributes & Kept))
            throw WriteError(file, LastErrorText());
    }
    // A file that another program has open (an editor, a backup or a virus scanner reading it,
    // another copy of this program) may refuse to be replaced: Windows refuses it while any of
    // them does not share deletion, Wine while anyone has it open at all. It is then written in
    // place. A program that lets nobody write to it may be done with it a moment later.
    constexpr int Attempts = 10;
    constexpr DWORD PauseMs = 50;
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(temp->Path().c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            temp->Release();
            return;
        }
        const DWORD refused = ::GetLastError();
        if (!exists || (refused != ERROR_ACCESS_DENIED && refused != ERROR_SHARING_VIOLATION))
            throw WriteError(file, SystemErrorText(refused));
        const DWORD error = WriteInPlace(target, bytes);
        if (error == ERROR_SUCCESS)
            return;  // the temporary file goes with `temp`
        if (error != ERROR_SHARING_VIOLATION)
            throw WriteError(file, SystemErrorText(error));
        if (attempt == Attempts)
            throw WriteError(file, std::string(HeldElsewhere));
        ::Sleep(PauseMs);
    }
}

}  // namespace profile::disk
