#include "platform/ProfileFile.h"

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

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Only ASCII letters fold: the files come from machines with other code pages, and folding bytes of
// a multi-byte sequence would make unrelated names equal.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool BreaksLine(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::size_t BodyStart(std::string_view content)
{
    return content.starts_with(Utf8Bom) ? Utf8Bom.size() : 0;
}

enum class LineKind { Other, Comment, Section, Key };

// Offsets are into the whole file so that an edit can splice the original bytes around a line.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;   // where the line ending starts
    std::size_t next = 0;  // where the following line starts
    LineKind kind = LineKind::Other;
    std::string_view name;       // section or key name, blanks trimmed
    std::size_t valueBegin = 0;  // key lines: first non-blank after "=", or `end`
};

Line Classify(std::string_view content, std::size_t begin, std::size_t end, std::size_t next)
{
    Line line;
    line.begin = begin;
    line.end = end;
    line.next = next;
    const std::string_view text = content.substr(begin, end - begin);
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return line;
    }
    if (text[first] == ';') {
        line.kind = LineKind::Comment;
        return line;
    }
    if (text[first] == '[') {
        const std::string_view rest = text.substr(first + 1);
        line.kind = LineKind::Section;
        line.name = TrimBlanks(rest.substr(0, rest.find(']')));
        return line;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return line;
    }
    line.kind = LineKind::Key;
    line.name = TrimBlanks(text.substr(0, equals));
    std::size_t value = begin + equals + 1;
    while (value < end && IsBlank(content[value])) {
        ++value;
    }
    line.valueBegin = value;
    return line;
}

// Walks the lines after the byte-order mark; CRLF, LF and a lone CR each end a line.
class Lines {
public:
    explicit Lines(std::string_view content) : content_(content), pos_(BodyStart(content)) {}

    std::optional<Line> Next()
    {
        if (pos_ >= content_.size()) {
            return std::nullopt;
        }
        const std::size_t begin = pos_;
        const std::size_t breakAt = content_.find_first_of("\r\n", begin);
        if (breakAt == std::string_view::npos) {
            pos_ = content_.size();
            return Classify(content_, begin, content_.size(), content_.size());
        }
        std::size_t next = breakAt + 1;
        if (content_[breakAt] == '\r' && next < content_.size() && content_[next] == '\n') {
            ++next;
        }
        pos_ = next;
        return Classify(content_, begin, breakAt, next);
    }

private:
    std::string_view content_;
    std::size_t pos_;
};

// Where the section and key of a request are, as far as they exist.
struct Target {
    std::optional<Line> header;
    std::optional<Line> key;
    std::optional<Line> lastKey;
};

Target Locate(std::string_view content, std::string_view section, std::string_view key)
{
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    Target found;
    Lines lines(content);
    while (const std::optional<Line> line = lines.Next()) {
        if (line->kind == LineKind::Section) {
            if (found.header) {
                break;  // a later section of the same name is never consulted
            }
            if (SameName(line->name, section)) {
                found.header = line;
            }
            continue;
        }
        if (!found.header || line->kind != LineKind::Key) {
            continue;
        }
        found.lastKey = line;
        if (SameName(line->name, key)) {
            found.key = line;
            break;
        }
    }
    return found;
}

// Cuts at `limit` bytes, moving back to the start of a UTF-8 sequence that would be split. Bytes
// that are not valid UTF-8 are cut where they fall: they are some other code page's text.
std::string_view CutValue(std::string_view value, std::size_t limit)
{
    if (value.size() <= limit) {
        return value;
    }
    std::size_t lead = limit;
    for (int back = 0; back < 4 && lead > 0; ++back) {
        --lead;
        const auto byte = static_cast<unsigned char>(value[lead]);
        if ((byte & 0xC0) != 0x80) {
            std::size_t length = 1;
            if ((byte & 0xE0) == 0xC0) {
                length = 2;
            } else if ((byte & 0xF0) == 0xE0) {
                length = 3;
            } else if ((byte & 0xF8) == 0xF0) {
                length = 4;
            }
            return value.substr(0, lead + length > limit ? lead : limit);
        }
    }
    return value.substr(0, limit);
}

std::string_view LineEnding(std::string_view content)
{
    const std::size_t breakAt = content.find_first_of("\r\n");
    if (breakAt == std::string_view::npos || content[breakAt] == '\n') {
        return "\n";
    }
    if (breakAt + 1 < content.size() && content[breakAt + 1] == '\n') {
        return "\r\n";
    }
    return "\r";
}

}  // namespace

std::optional<std::string> FindValue(std::string_view content, std::string_view section,
                                     std::string_view key)
{
    if (content.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const Target found = Locate(content, section, key);
    if (!found.key) {
        return std::nullopt;
    }
    std::string_view value =
        TrimBlanks(content.substr(found.key->valueBegin, found.key->end - found.key->valueBegin));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(CutValue(value, MaxValueLength));
}

std::string WithValue(std::string_view content, std::string_view section, std::string_view key,
                      std::string_view value)
{
    if (BreaksLine(section) || BreaksLine(key) || BreaksLine(value)) {
        throw std::invalid_argument("profile names and values must fit on one line");
    }
    const Target found = Locate(content, section, key);
    std::string result;
    result.reserve(content.size() + section.size() + key.size() + value.size() + 8);

    if (found.key) {
        result.append(content.substr(0, found.key->valueBegin));
        result.append(value);
        result.append(content.substr(found.key->end));
        return result;
    }

    const std::string_view eol = LineEnding(content);
    if (found.header) {
        const Line& after = found.lastKey ? *found.lastKey : *found.header;
        result.append(content.substr(0, after.next));
        if (after.next == after.end) {
            result.append(eol);  // that line was the last one and had no line ending
        }
        result.append(key).append("=").append(value);
        // A lone CR right before an LF would be read as one CRLF and swallow the blank line that
        // follows, so that one line ending is written as CRLF.
        if (eol == "\r" && after.next < content.size() && content[after.next] == '\n') {
            result.append("\r\n");
        } else {
            result.append(eol);
        }
        result.append(content.substr(after.next));
        return result;
    }

    result.append(content);
    if (content.size() > BodyStart(content) && content.back() != '\n' && content.back() != '\r') {
        result.append(eol);
    }
    result.append("[").append(section).append("]").append(eol);
    result.append(key).append("=").append(value).append(eol);
    return result;
}

namespace {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closing can report a failed delayed write (NFS), which a save must not ignore.
    bool Close()
    {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    void Reset()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    int fd_;
};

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
    if (!fd) {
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
        const std::string stem = "." + destination.filename().string() + ".";
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate = folder / (stem + RandomSuffix() + ".tmp");
            UniqueFd fd(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd) {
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
    if (fd) {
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
    if (BreaksLine(section) || BreaksLine(key) || BreaksLine(value)) {
        throw WriteError(file);
    }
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
    const std::string updated = WithValue(old.content, section, key, value);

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
