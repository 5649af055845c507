#include "profile/ProfileDisk.h"
#include "profile/ExtendedAttributesPosix.h"
#include "profile/ProfileFile.h"
#include "platform/PathText.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

namespace profile::disk {

namespace {

static_assert(MaxFileSize == 1024 * 1024, "the reasons below name the limit");
constexpr std::string_view TooLarge =
    "The file is larger than 1 MiB, the most a settings file may hold.";

std::string SystemText(int error)
{
    return std::generic_category().message(error);
}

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

LoadedFile Unusable(std::string problem)
{
    LoadedFile loaded;
    loaded.problem = std::move(problem);
    return loaded;
}

}  // namespace

LoadedFile Load(const std::filesystem::path& file)
{
    LoadedFile loaded;
    struct stat info {};
    // Looked at before opening because opening a serial device already raises its modem lines.
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            loaded.status = LoadStatus::Missing;
            return loaded;
        }
        return Unusable(SystemText(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return Unusable(NotAFile(info.st_mode));
    }
    // The path may have been swapped for a FIFO or a terminal since: O_NONBLOCK and O_NOCTTY keep
    // that from hanging the program or making the device its controlling terminal.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) {
        if (errno == ENOENT) {
            loaded.status = LoadStatus::Missing;
            return loaded;
        }
        return Unusable(SystemText(errno));
    }
    if (::fstat(fd.Get(), &info) != 0) {
        return Unusable(SystemText(errno));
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
            return Unusable(SystemText(errno));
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
    loaded.content = std::move(content);
    loaded.readOnly = (info.st_mode & 0222) == 0;
    loaded.status = LoadStatus::Loaded;
    return loaded;
}

namespace {

std::filesystem::path FolderOf(const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? "." : folder;
}

// Temporary files are named ".<file name>.<TempIdLength letters or digits>.tmp".
constexpr std::size_t TempIdLength = 8;
constexpr std::string_view TempEnd = ".tmp";

std::string TempStart(const std::filesystem::path& destination)
{
    // Appended rather than added: GCC 12 misreads an insert at the front as overlapping copies.
    return std::string(".").append(destination.filename().string()).append(".");
}

bool IsLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsTempName(std::string_view name, std::string_view start)
{
    if (name.size() != start.size() + TempIdLength + TempEnd.size() || !name.starts_with(start) ||
        !name.ends_with(TempEnd)) {
        return false;
    }
    const std::string_view id = name.substr(start.size(), TempIdLength);
    return std::all_of(id.begin(), id.end(), IsLetterOrDigit);
}

std::string RandomSuffix()
{
    static constexpr std::string_view Alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator = [] {
        std::uint64_t seed = static_cast<std::uint64_t>(::getpid()) ^
                             static_cast<std::uint64_t>(
                                 std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (const std::exception&) {
            // pid and clock still make names that differ between processes and calls
        }
        return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<std::size_t> pick(0, Alphabet.size() - 1);
    std::string suffix(TempIdLength, '\0');
    for (char& c : suffix) {
        c = Alphabet[pick(generator)];
    }
    return suffix;
}

// A new file in the destination's folder, removed again unless it has been renamed into place.
// It is opened with mode 0666 so that the kernel applies the umask (and any default ACL) exactly
// as it would for a file the program creates directly; mkstemp would fix 0600 instead.
class TempFile {
public:
    static std::optional<TempFile> CreateBeside(const std::filesystem::path& destination)
    {
        const std::filesystem::path folder = FolderOf(destination);
        const std::string start = TempStart(destination);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate =
                folder / (start + RandomSuffix() + std::string(TempEnd));
            UniqueFd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd.Valid()) {
                return TempFile(std::move(candidate), std::move(fd));
            }
            if (errno != EEXIST) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    TempFile(TempFile&& other) noexcept
        : path_(std::move(other.path_)), fd_(std::move(other.fd_)),
          owned_(std::exchange(other.owned_, false))
    {
    }
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        fd_.Close();
        if (owned_) {
            ::unlink(path_.c_str());
        }
    }

    int Fd() const { return fd_.Get(); }
    bool Close() { return fd_.Close(); }
    const std::filesystem::path& Path() const { return path_; }
    void Release() { owned_ = false; }

private:
    TempFile(std::filesystem::path path, UniqueFd fd)
        : path_(std::move(path)), fd_(std::move(fd)), owned_(true)
    {
    }

    std::filesystem::path path_;
    UniqueFd fd_;
    bool owned_;
};

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself survive a power cut; a folder that cannot be synced still has the file.
void SyncFolder(const std::filesystem::path& file)
{
    UniqueFd fd(::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) {
        ::fsync(fd.Get());
    }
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
std::filesystem::path ResolveLinks(const std::filesystem::path& link)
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
            throw WriteError(link,
                             "The symbolic link " + PathText(file)
                                 + " belongs to another user; root does not follow it.");
        }
        std::error_code error;
        std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error) {
            throw WriteError(link, error.message());
        }
        file = target.is_absolute() ? std::move(target) : file.parent_path() / target;
    }
    throw WriteError(link, SystemText(ELOOP));
}

// A save cut short by a crash or a power cut leaves its temporary file behind. One older than a
// minute is no save still going on, and only the user's own are the user's to remove. Nothing
// here may fail the save that is about to happen.
void RemoveStaleTempFiles(const std::filesystem::path& destination)
{
    constexpr std::time_t StaleAfterSeconds = 60;
    const std::string start = TempStart(destination);
    const std::time_t now = std::time(nullptr);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(FolderOf(destination), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        if (!IsTempName(path.filename().string(), start)) {
            continue;
        }
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid() && now - info.st_mtime > StaleAfterSeconds) {
            ::unlink(path.c_str());
        }
    }
}

void Replace(const std::filesystem::path& file, const std::filesystem::path& target, std::string_view bytes)
{
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    std::optional<TempFile> temp = TempFile::CreateBeside(target);
    if (!temp) {
        throw WriteError(file, SystemText(errno));
    }
    if (!WriteAll(temp->Fd(), bytes)) {
        throw WriteError(file, SystemText(errno));
    }
    if (exists) {
        struct stat fresh {};
        if (::fstat(temp->Fd(), &fresh) == 0 &&
            (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid) &&
            ::fchown(temp->Fd(), old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; otherwise the file becomes the saver's own.
        }
        // After fchown, which drops file capabilities (security.capability), and before fchmod:
        // the old mode may deny the saver the write permission that user.* attributes need, and
        // setting the ACL sets the group bits to its mask, which the old mode already holds.
        CopyExtendedAttributes(target, temp->Fd());
        // After fchown, which clears set-id bits.
        if (::fchmod(temp->Fd(), old.st_mode & 07777) != 0) {
            throw WriteError(file, SystemText(errno));
        }
    }
    if (::fsync(temp->Fd()) != 0 || !temp->Close() ||
        ::rename(temp->Path().c_str(), target.c_str()) != 0) {
        throw WriteError(file, SystemText(errno));
    }
    temp->Release();
    SyncFolder(target);
}

}  // namespace profile::disk
