#include "desk/ReadLogFiles.h"

#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <system_error>

namespace readlog {

namespace {

Failed<Error> LastError() { return Failure(SystemError(errno)); }

// Writes all of `bytes` with one write(), or says why not: a short write (a full disk) is a failure.
Result<void> WriteWhole(const UniqueFd& fd, std::string_view bytes)
{
    const ssize_t written = ::write(fd.Get(), bytes.data(), bytes.size());
    if (written < 0)
        return LastError();
    if (static_cast<std::size_t>(written) != bytes.size())
        return Failure(SystemError(ENOSPC));
    return {};
}

// A name beside `file` that no other program or call uses: the process and a count.
std::filesystem::path TempBeside(const std::filesystem::path& file)
{
    static std::atomic<unsigned> count{0};
    return file.parent_path()
           / ("." + file.filename().string() + "." + std::to_string(::getpid()) + "-" + std::to_string(count++));
}

// Writes `bytes` into a new file at `file`, which must not be there.
Result<void> WriteNewFile(const std::filesystem::path& file, std::string_view bytes)
{
    // The mask takes from 0666 what the user does not give others, as for any new file.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.Valid())
        return LastError();
    TRY(WriteWhole(fd, bytes));
    return fd.Close();
}

}  // namespace

FilePath InFolder(const FilePath& folder, std::string_view name) { return folder / std::string(name); }

Result<void> MakeFolder(const FilePath& folder)
{
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return LastError();
    return {};
}

Result<bool> AppendToFile(const FilePath& file, std::string_view bytes)
{
    // O_APPEND: each write lands whole at the end, wherever another program's writes left it.
    // O_NONBLOCK: a pipe put in the file's place cannot hold the reading up.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) {
        if (errno == ENOENT)
            return false;
        return LastError();
    }
    TRY(WriteWhole(fd, bytes));
    TRY(fd.Close());
    return true;
}

Result<bool> PlaceNewFile(const FilePath& file, std::string_view bytes)
{
    const std::filesystem::path temp = TempBeside(file);
    TRY(WriteNewFile(temp, bytes));
    // link() puts the whole file in place, and fails when one is there already.
    const int linked = ::link(temp.c_str(), file.c_str());
    const int linkError = errno;
    ::unlink(temp.c_str());
    if (linked == 0)
        return true;
    if (linkError == EEXIST)
        return false;
    if (linkError != EPERM && linkError != EOPNOTSUPP)
        return Failure(SystemError(linkError));
    // A file system without hard links (FAT): the file is made and written in two steps, so another
    // program that appends to it in between puts its line before the header.
    const Result<void> written = WriteNewFile(file, bytes);
    if (!written && written.Error().systemCode == EEXIST)
        return false;
    TRY(written);
    return true;
}

std::vector<std::string> FileNames(const FilePath& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // A name that vanished or cannot be looked at is not listed; the listing goes on.
        std::error_code looked;
        if (entry->symlink_status(looked).type() == std::filesystem::file_type::regular)
            names.push_back(entry->path().filename().string());
    }
    return names;
}

void RemoveFile(const FilePath& file) { ::unlink(file.c_str()); }

}  // namespace readlog

LocalMoment LocalMomentNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr)
        return {};
    return {.year = local.tm_year + 1900, .month = local.tm_mon + 1, .day = local.tm_mday,
            .hour = local.tm_hour, .minute = local.tm_min, .second = local.tm_sec};
}

FilePath ReadLogFolderBeside(const FilePath& settingsFile) { return settingsFile.parent_path() / "odczyty"; }
