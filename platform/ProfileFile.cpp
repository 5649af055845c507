#include "platform/ProfileFile.h"

#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <system_error>
#include <utility>

namespace profile {

WriteError::WriteError(const std::filesystem::path& file)
    : std::runtime_error("Unable to write to " + file.string())
{
}

namespace {

enum class LoadStatus { Loaded, Missing, Unusable };

struct LoadedFile {
    LoadStatus status = LoadStatus::Unusable;
    std::string content;
    struct stat info {};
};

LoadedFile Load(const std::filesystem::path& file)
{
    LoadedFile loaded;
    // Looked at before opening because opening a serial device already raises its modem lines.
    if (::stat(file.c_str(), &loaded.info) != 0) {
        loaded.status = errno == ENOENT ? LoadStatus::Missing : LoadStatus::Unusable;
        return loaded;
    }
    if (!S_ISREG(loaded.info.st_mode)) {
        return loaded;
    }
    // The path may have been swapped for a FIFO or a terminal since: O_NONBLOCK and O_NOCTTY keep
    // that from hanging the program or making the device its controlling terminal.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.Valid()) {
        loaded.status = errno == ENOENT ? LoadStatus::Missing : LoadStatus::Unusable;
        return loaded;
    }
    if (::fstat(fd.Get(), &loaded.info) != 0 || !S_ISREG(loaded.info.st_mode) ||
        static_cast<std::uintmax_t>(loaded.info.st_size) > MaxFileSize) {
        return loaded;
    }
    // The size is only a hint: the file may grow while it is read, and the limit still holds.
    std::string content(static_cast<std::size_t>(loaded.info.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            if (used > MaxFileSize) {
                return loaded;
            }
            content.resize(std::min<std::size_t>(content.size() * 2 + 4096, MaxFileSize + 1));
        }
        const ssize_t got = ::read(fd.Get(), content.data() + used, content.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return loaded;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    if (used > MaxFileSize) {
        return loaded;
    }
    content.resize(used);
    loaded.content = std::move(content);
    loaded.status = LoadStatus::Loaded;
    return loaded;
}

// The file a save replaces: through any symbolic links, so that the links stay links.
std::optional<std::filesystem::path> ResolveLinks(std::filesystem::path file)
{
    constexpr int MaxHops = 40;  // the kernel's own limit, so a loop fails as it would in open()
    for (int hop = 0; hop < MaxHops; ++hop) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return file;
        }
        std::error_code error;
        std::filesystem::path target = std::filesystem::read_symlink(file, error);
        if (error) {
            return std::nullopt;
        }
        file = target.is_absolute() ? std::move(target) : file.parent_path() / target;
    }
    return std::nullopt;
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
    std::string suffix(8, '\0');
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
        std::filesystem::path folder = destination.parent_path();
        if (folder.empty()) {
            folder = ".";
        }
        // Appended rather than added: GCC 12 misreads an insert at the front as overlapping copies.
        const std::string stem = std::string(".").append(destination.filename().string()).append(".");
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate = folder / (stem + RandomSuffix() + ".tmp");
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
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) {
        ::fsync(fd.Get());
    }
}

}  // namespace

std::string ReadString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view defaultValue)
{
    try {
        const LoadedFile loaded = Load(file);
        if (loaded.status == LoadStatus::Loaded) {
            if (std::optional<std::string> value = FindValue(loaded.content, section, key)) {
                return std::move(*value);
            }
        }
    } catch (const std::exception&) {
        // A setting that cannot be read is a setting that is not there.
    }
    return std::string(defaultValue);
}

void WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value)
{
    const std::optional<std::filesystem::path> target = ResolveLinks(file);
    if (!target) {
        throw WriteError(file);
    }
    const LoadedFile old = Load(*target);
    const bool exists = old.status == LoadStatus::Loaded;
    if (old.status == LoadStatus::Unusable) {
        throw WriteError(file);  // replacing what could not be read would lose it
    }
    // Checked here because root may write anything, and a file nobody may write is meant to stay.
    if (exists && (old.info.st_mode & 0222) == 0) {
        throw WriteError(file);
    }
    // A value saved into a file that reads as junk could never be read back.
    if (old.content.find('\0') != std::string::npos) {
        throw WriteError(file);
    }
    std::string updated;
    try {
        updated = WithValue(old.content, section, key, value);
    } catch (const std::invalid_argument&) {
        throw WriteError(file);  // a line break in the value would spill onto lines of its own
    }

    std::optional<TempFile> temp = TempFile::CreateBeside(*target);
    if (!temp || !WriteAll(temp->Fd(), updated)) {
        throw WriteError(file);
    }
    if (exists) {
        struct stat fresh {};
        if (::fstat(temp->Fd(), &fresh) == 0 &&
            (fresh.st_uid != old.info.st_uid || fresh.st_gid != old.info.st_gid) &&
            ::fchown(temp->Fd(), old.info.st_uid, old.info.st_gid) != 0) {
            // Only root may give a file away; otherwise the file becomes the saver's own.
        }
        // After fchown, which clears set-id bits.
        if (::fchmod(temp->Fd(), old.info.st_mode & 07777) != 0) {
            throw WriteError(file);
        }
    }
    if (::fsync(temp->Fd()) != 0 || !temp->Close() ||
        ::rename(temp->Path().c_str(), target->c_str()) != 0) {
        throw WriteError(file);
    }
    temp->Release();
    SyncFolder(*target);
}

}  // namespace profile
