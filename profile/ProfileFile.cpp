#include "profile/ProfileFile.h"

#include "platform/PathText.h"
#include "profile/ProfileDisk.h"
#include "profile/ProfileEncoding.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace profile {

WriteError::WriteError(const FilePath& file, std::string reason)
    : DetailedError("Unable to write to " + PathText(file), std::move(reason))
{
}

Result<std::string, std::string> ReadValue(const FilePath& file, std::string_view section,
                                           std::string_view key, std::string_view defaultValue)
{
    try {
        const disk::LoadedFile loaded = disk::Load(file);
        if (loaded.status == disk::LoadStatus::Unusable)
            return Failure(loaded.problem);
        DecodedText decoded = Decode(loaded.content);
        if (!decoded.problem.empty())
            return Failure(std::move(decoded.problem));
        return FindValue(decoded.text, section, key).value_or(std::string(defaultValue));
    } catch (const std::exception& error) {
        return Failure(std::string(error.what()));
    }
}

std::string ReadString(const FilePath& file, std::string_view section, std::string_view key,
                       std::string_view defaultValue)
{
    // A setting that cannot be read is a setting that is not there.
    Result<std::string, std::string> read = ReadValue(file, section, key, defaultValue);
    return read ? std::move(*read) : std::string(defaultValue);
}

void WriteString(const FilePath& file, std::string_view section, std::string_view key, std::string_view value)
{
    const FilePath target = disk::ResolveLinks(file);
    disk::RemoveStaleTempFiles(target);
    const disk::LoadedFile old = disk::Load(target);
    if (old.status == disk::LoadStatus::Unusable)
        throw WriteError(file, old.problem);  // replacing what could not be read would lose it
    // Checked here because root or an administrator may replace anything, and a file nobody may
    // write is meant to stay.
    if (old.status == disk::LoadStatus::Loaded && old.readOnly)
        throw WriteError(file, "The file is read-only.");
    // A value saved into a file that reads as junk could never be read back.
    const DecodedText decoded = Decode(old.content);
    if (!decoded.problem.empty())
        throw WriteError(file, decoded.problem);
    std::string updatedText;
    try {
        updatedText = WithValue(decoded.text, section, key, value);
    } catch (const std::invalid_argument&) {
        // it would spill onto lines of its own
        throw WriteError(file, "The text to save contains a line break or a NUL byte.");
    }
    const std::optional<std::string> updated = Encode(decoded.encoding, updatedText);
    if (!updated && decoded.encoding == Encoding::AnsiCodePage)
        throw WriteError(file, "The text to save has a character that the file's code page cannot hold.");
    if (!updated)
        throw WriteError(file, "The text to save is not UTF-8 and cannot go into a UTF-16 file.");
    static_assert(MaxFileSize == 1024 * 1024, "the reason names the limit");
    if (updated->size() > MaxFileSize)
        throw WriteError(file, "The file would grow larger than 1 MiB, the most a settings file may hold.");
    disk::Replace(file, target, *updated);
}

}  // namespace profile
