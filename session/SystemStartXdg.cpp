#include "session/SystemStart.h"

#include "platform/PathText.h"
#include "platform/UniqueFd.h"
#include "session/DesktopEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The entry's name: one per user, whichever copy of the program it names.
constexpr const char* EntryName = "vorlin-desktop.desktop";

// More than any entry this program writes; a larger file is not one of ours.
constexpr std::size_t MaxEntrySize = 64 * 1024;

Failed<Error> Refusal(std::string_view whatFailed, const fs::path& file, const Error& reason)
{
    return Failure(Error{std::string(whatFailed) + PathText(file), reason.text, reason.systemCode});
}

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart: a relative XDG_CONFIG_HOME is ignored, as the
// XDG base directories say.
Result<fs::path> AutostartFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return fs::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return fs::path(home) / ".config" / "autostart";
    return Failure(Error{.text = "Unable to find the autostart folder",
                         .detail = "Neither XDG_CONFIG_HOME nor HOME names a folder."});
}

// The entry's text; nothing when there is none (nor its folder).
Result<std::optional<std::string>> ReadEntry(const fs::path& file)
{
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::optional<std::string>();
        return Failure(SystemError(errno));
    }
    std::string text(MaxEntrySize + 1, '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = ::read(fd.Get(), text.data() + length, text.size() - length);
        if (got < 0)
            return Failure(SystemError(errno));
        if (got == 0)
            break;
        length += static_cast<std::size_t>(got);
    }
    text.resize(length);
    return std::optional<std::string>(std::move(text));
}

// Makes `folder` and those it is in when missing, each new one for the user alone, as XDG asks.
Result<void> MakeFolders(const fs::path& folder)
{
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return Failure(SystemError(errno));
    }
    return {};
}

Result<void> WriteWhole(const UniqueFd& fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd.Get(), bytes.data(), bytes.size());
        if (written < 0)
            return Failure(SystemError(errno));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Puts `text` at `file` through a new file beside it, so that a desktop reading it at any moment
// finds the old entry or the new one whole.
Result<void> Replace(const fs::path& file, std::string_view text)
{
    static std::atomic<unsigned> count{0};
    const fs::path temp = file.parent_path()
                          / ("." + file.filename().string() + "." + std::to_string(::getpid()) + "-"
                             + std::to_string(count++));
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.Valid())
        return Failure(SystemError(errno));
    Result<void> written = WriteWhole(fd, text);
    if (written && ::fsync(fd.Get()) != 0)
        written = Failure(SystemError(errno));
    if (written)
        written = fd.Close();
    if (written && ::rename(temp.c_str(), file.c_str()) != 0)
        written = Failure(SystemError(errno));
    if (!written)
        ::unlink(temp.c_str());
    return written;
}

class XdgSystemStart final : public SystemStart {
public:
    explicit XdgSystemStart(fs::path executable) : executable_(std::move(executable)) {}

    Result<bool> IsOn() const override
    {
        const fs::path file = TRY(AutostartFolder()) / EntryName;
        const Result<std::optional<std::string>> entry = ReadEntry(file);
        if (!entry)
            return Refusal("Unable to read ", file, entry.Error());
        if (!*entry)
            return false;
        // An entry that the user turned off (Hidden, or GNOME's own switch) does not start the program.
        const auto keys = DesktopEntryKeys(**entry);
        const auto hidden = keys.find("Hidden");
        const auto enabled = keys.find("X-GNOME-Autostart-enabled");
        return NamesThisProgram(keys) && !(hidden != keys.end() && hidden->second == "true")
               && !(enabled != keys.end() && enabled->second == "false");
    }

    Result<void> Set(bool on) override
    {
        const fs::path folder = TRY(AutostartFolder());
        const fs::path file = folder / EntryName;
        return on ? Add(folder, file) : Remove(file);
    }

private:
    bool NamesThisProgram(const std::map<std::string, std::string, std::less<>>& keys) const
    {
        const auto exec = keys.find("Exec");
        return exec != keys.end() && ExecProgram(exec->second) == executable_.native();
    }

    // Writes the entry, in the place of any other of the same name: one that the user turned off, or
    // one naming another copy of the program (moved, or an older one), which this copy now replaces.
    Result<void> Add(const fs::path& folder, const fs::path& file) const
    {
        if (const Result<void> nameable = NameableInDesktopEntry(executable_.native()); !nameable)
            return Refusal("Unable to write to ", file, nameable.Error());
        const fs::path icon = executable_.parent_path() / "share/icons/hicolor/scalable/apps/vorlin-desktop.svg";
        std::error_code error;
        const bool hasIcon = fs::is_regular_file(icon, error) && NameableInDesktopEntry(icon.native());
        const std::string entry =
            AutostartEntry(executable_.native(), hasIcon ? std::optional<std::string_view>(icon.native()) : std::nullopt);
        if (const Result<void> made = MakeFolders(folder); !made)
            return Refusal("Unable to write to ", file, made.Error());
        if (const Result<void> replaced = Replace(file, entry); !replaced)
            return Refusal("Unable to write to ", file, replaced.Error());
        return {};
    }

    // Removes the entry only when it names this executable: another copy's is not ours to take.
    Result<void> Remove(const fs::path& file) const
    {
        const Result<std::optional<std::string>> entry = ReadEntry(file);
        if (!entry)
            return Refusal("Unable to remove ", file, entry.Error());
        if (!*entry || !NamesThisProgram(DesktopEntryKeys(**entry)))
            return {};
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            return Refusal("Unable to remove ", file, SystemError(errno));
        return {};
    }

    fs::path executable_;
};

}  // namespace

std::unique_ptr<SystemStart> SystemStartFor(const FilePath& executable)
{
    return std::make_unique<XdgSystemStart>(executable);
}
