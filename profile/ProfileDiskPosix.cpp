#include "profile/ProfileDisk.h"
#include "profile/ExtendedAttributesPosix.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileSave.h"
#include "platform/PathText.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <utility>

namespace profile::disk {

namespace {

static_assert(MaxFileSize == 1024 * 1024, "the reasons below name the limit");
constexpr std::string_view TooLarge =
    "The file is larger than 1 MiB, the most a settings file may hold.";

std::string NotAFile(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "It is a folder, not a file.";
    }
    if (S_ISFIFO(mode)) {
        return "It is a FIFO, not a file.";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "It is a device, not a file.";
    }
    if (S_ISSOCK(mode)) {
        return "It is a socket, not a file.";
    }
    return "It is not a regular file.";
}

Failed<Error> Unusable(std::string problem) { return Failure(Error{.text = std::move(problem)}); }

Failed<Error> SystemFailure(int error) { return Failure(SystemError(error)); }

}  // namespace

Result<LoadedFile> Load(const std::filesystem::path& file)
{
    struct stat info {};
    // Looked at before opening because opening a serial device already raises its modem lines.
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return LoadedFile{};
        }
        return SystemFailure(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return Unusable(NotAFile(info.st_mode));
    }
    // The path may have been swapped for a FIFO or a terminal since: O_NONBLOCK and O_NOCTTY keep
    // that from hanging the program or making the device its controlling terminal.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) {
        if (errno == ENOENT) {
            return LoadedFile{};
        }
        return SystemFailure(errno);
    }
    if (::fstat(fd.Get(), &info) != 0) {
        return SystemFailure(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return Unusable(NotAFile(info.st_mode));
    }
    if (static_cast<std::uintmax_t>(info.st_size) > MaxFileSize) {
        return Unusable(std::string(TooLarge));
    }
    // The size is only a hint: the file may grow while it is read, and the limit still holds.
    std::string content(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            if (used > MaxFileSize) {
                return Unusable(std::string(TooLarge));
            }
            content.resize(std::min<std::size_t>(content.size() * 2 + 4096, MaxFileSize + 1));
        }
        const ssize_t got = ::read(fd.Get(), content.data() + used, content.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return SystemFailure(errno);
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    if (used > MaxFileSize) {
        return Unusable(std::string(TooLarge));
    }
    content.resize(used);
    return LoadedFile{true, std::move(content), (info.st_mode & 0222) == 0};
}

namespace {

std::filesystem::path FolderOf(const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? "." : folder;
}

}  // namespace

// The file a save replaces: through any symbolic links, so that the links stay links and the file
// they lead to is replaced (by a new file in that file's folder).
//
// Root does not follow a link that another user owns. Whoever owns a link chooses where it leads,
// so such a link would let that user have root rewrite any file on the system. The kernel's
// fs.protected_symlinks guards against this only in sticky world-writable folders such as /tmp;
// here root trusts no link but its own, wherever it is. Other users follow any link, as the
// kernel lets them: they can rewrite only what they could write anyway.
Result<std::filesystem::path> ResolveLinks(const std::filesystem::path& link)
{
    constexpr int MaxHops = 40;  // the kernel's own limit, so a loop fails as it would in open()
    const bool root = ::geteuid() == 0;
    std::filesystem::path file = link;
    for (int hop = 0; hop < MaxHops; ++hop) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return file;
        }
        if (root && info.st_uid != 0) {
            return Failure(Error{.text = "The symbolic link " + PathText(file)
                                     + " belongs to another user; root does not follow it."});
        }
        std::error_code error;
        std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error) {
            return SystemFailure(error.value());
        }
        file = target.is_absolute() ? std::move(target) : file.parent_path() / target;
    }
    return SystemFailure(ELOOP);
}

// A save cut short by a crash or a power cut leaves its temporary file behind. One older than a
// minute is no save still going on, and only the user's own are the user's to remove. Nothing
// here may fail the save that is about to happen.
void RemoveStaleTempFiles(const std::filesystem::path& destination)
{
    constexpr std::time_t StaleAfterSeconds = 60;
    const FileName start = TempNameStart(destination);
    const std::time_t now = std::time(nullptr);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(FolderOf(destination), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        if (!IsTempName(path.filename().native(), start)) {
            continue;
        }
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && now - info.st_mtime > StaleAfterSeconds) {
            ::unlink(path.c_str());
        }
    }
}

namespace os {

FileName NameOf(const std::filesystem::path& file) { return file.filename().native(); }

std::filesystem::path Beside(const std::filesystem::path& file, FileNameView name)
{
    return FolderOf(file) / name;
}

bool SameNames(FileNameView a, FileNameView b) { return a == b; }

std::uint64_t ProcessNumber() { return static_cast<std::uint64_t>(::getpid()); }

// Opened with mode 0666 so that the kernel applies the umask (and any default ACL) exactly as it
// would for a file the program creates directly; mkstemp would fix 0600 instead.
Result<UniqueFd> CreateNew(const std::filesystem::path& path)
{
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.Valid()) {
        return SystemFailure(errno);
    }
    return fd;
}

bool AlreadyExists(const Error& error) { return error.systemCode == EEXIST; }

Result<std::size_t> WriteSome(const UniqueFd& file, std::string_view bytes)
{
    for (;;) {
        const ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
        if (written > 0) {
            return static_cast<std::size_t>(written);
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of nothing is the disk being full as far as a save is concerned.
        return SystemFailure(written < 0 ? errno : ENOSPC);
    }
}

Result<void> KeepWhatTheOldFileHad(const std::filesystem::path& target, const UniqueFd& temp)
{
    struct stat old {};
    if (::stat(target.c_str(), &old) != 0) {
        return {};  // a new file
    }
    struct stat fresh {};
    if (::fstat(temp.Get(), &fresh) == 0 && (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid)
        && ::fchown(temp.Get(), old.st_uid, old.st_gid) != 0) {
        // Only root may give a file away; otherwise the file becomes the saver's own.
    }
    // After fchown, which drops file capabilities (security.capability), and before fchmod: the
    // old mode may deny the saver the write permission that user.* attributes need, and setting
    // the ACL sets the group bits to its mask, which the old mode already holds.
    CopyExtendedAttributes(target, temp.Get());
    // After fchown, which clears set-id bits.
    if (::fchmod(temp.Get(), old.st_mode & 07777) != 0) {
        return SystemFailure(errno);
    }
    return {};
}

Result<void> Flush(const UniqueFd& file)
{
    if (::fsync(file.Get()) != 0) {
        return SystemFailure(errno);
    }
    return {};
}

Result<Placed> PutInPlace(const std::filesystem::path& temp, const std::filesystem::path& target,
                          std::string_view)
{
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return SystemFailure(errno);
    }
    return Placed::Renamed;
}

// A folder that cannot be synced still has the file.
void MakeRenameLast(const std::filesystem::path& target)
{
    UniqueFd fd(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) {
        ::fsync(fd.Get());
    }
}

void Remove(const std::filesystem::path& file) { ::unlink(file.c_str()); }

}  // namespace os

}  // namespace profile::disk
