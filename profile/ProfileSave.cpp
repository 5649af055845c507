#include "profile/ProfileSave.h"

#include "profile/ProfileDisk.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <random>
#include <utility>

namespace profile::disk {

namespace {

constexpr std::size_t TempIdLength = 8;
constexpr std::string_view TempEnd = ".tmp";

// ASCII text as a file name in the system's own form.
FileName Ascii(std::string_view text) { return FileName(text.begin(), text.end()); }

bool IsLetterOrDigit(FilePath::value_type c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

FileName RandomSuffix()
{
    static constexpr std::string_view Alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator = [] {
        std::uint64_t seed = os::ProcessNumber()
            ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (const std::exception&) {
            // the process and the clock still make names that differ between processes and calls
        }
        return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<std::size_t> pick(0, Alphabet.size() - 1);
    FileName suffix(TempIdLength, '\0');
    for (auto& c : suffix)
        c = Alphabet[pick(generator)];
    return suffix;
}

// A new file beside the target, removed again unless it has taken the target's place.
class TempFile {
public:
    static Result<TempFile> CreateBeside(const FilePath& target)
    {
        const FileName start = TempNameStart(target);
        constexpr int Attempts = 100;
        for (int attempt = 1;; ++attempt) {
            FilePath path = os::Beside(target, start + RandomSuffix() + Ascii(TempEnd));
            Result<OpenFile> file = os::CreateNew(path);
            if (file)
                return TempFile(std::move(path), std::move(*file));
            if (!os::AlreadyExists(file.Error()) || attempt == Attempts)
                return Failure(file.Error());
        }
    }

    TempFile(TempFile&& other) noexcept
        : path_(std::move(other.path_)),
          file_(std::move(other.file_)),
          owned_(std::exchange(other.owned_, false))
    {
    }
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        file_.Reset();
        if (owned_)
            os::Remove(path_);
    }

    const OpenFile& File() const { return file_; }
    const FilePath& Path() const { return path_; }
    Result<void> Close() { return file_.Close(); }
    // It has taken the target's place: it is no temporary file any more.
    void Placed() { owned_ = false; }

private:
    TempFile(FilePath path, OpenFile file) : path_(std::move(path)), file_(std::move(file)), owned_(true) { }

    FilePath path_;
    OpenFile file_;
    bool owned_;
};

}  // namespace

FileName TempNameStart(const FilePath& target)
{
    // Appended rather than added: GCC 12 misreads an insert at the front as overlapping copies.
    return Ascii(".").append(os::NameOf(target)).append(Ascii("."));
}

bool IsTempName(FileNameView name, FileNameView start)
{
    const FileName end = Ascii(TempEnd);
    if (name.size() != start.size() + TempIdLength + end.size()
        || !os::SameNames(name.substr(0, start.size()), start)
        || !os::SameNames(name.substr(name.size() - end.size()), end))
        return false;
    const FileNameView id = name.substr(start.size(), TempIdLength);
    return std::all_of(id.begin(), id.end(), IsLetterOrDigit);
}

Result<void> WriteAll(const OpenFile& file, std::string_view bytes)
{
    while (!bytes.empty()) {
        bytes.remove_prefix(TRY(os::WriteSome(file, bytes)));
    }
    return {};
}

// The new file is whole on the disk, and has what the old one had, before it takes the old one's
// place: a power cut leaves the old file or the new one, never an empty or a half-written one.
Result<void> Replace(const FilePath& target, std::string_view bytes)
{
    TempFile temp = TRY(TempFile::CreateBeside(target));
    TRY(WriteAll(temp.File(), bytes));
    TRY(os::KeepWhatTheOldFileHad(target, temp.File()));
    TRY(os::Flush(temp.File()));
    TRY(temp.Close());
    if (TRY(os::PutInPlace(temp.Path(), target, bytes)) == os::Placed::Renamed) {
        temp.Placed();
        os::MakeRenameLast(target);
    }
    return {};
}

}  // namespace profile::disk
