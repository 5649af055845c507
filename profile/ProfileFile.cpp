#include "profile/ProfileFile.h"

#include "platform/PathText.h"
#include "profile/ProfileDisk.h"
#include "profile/ProfileEncoding.h"

#include <utility>

namespace profile {

namespace {

// What the user is told of a read or a save of `file` that failed, with the reason as the detail.
Failed<Error> Refusal(std::string_view whatFailed, const FilePath& file, const Error& reason)
{
    return Failure(Error{std::string(whatFailed) + PathText(file), reason.text, reason.systemCode});
}

Failed<Error> ReadRefusal(const FilePath& file, const Error& reason)
{
    return Refusal("Unable to read ", file, reason);
}

Failed<Error> WriteRefusal(const FilePath& file, const Error& reason)
{
    return Refusal("Unable to write to ", file, reason);
}

}  // namespace

Result<std::string> ReadValue(const FilePath& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue)
{
    const Result<disk::LoadedFile> loaded = disk::Load(file);
    if (!loaded)
        return ReadRefusal(file, loaded.Error());
    const Result<DecodedText> decoded = Decode(loaded->content);
    if (!decoded)
        return ReadRefusal(file, decoded.Error());
    return FindValue(decoded->text, section, key).value_or(std::string(defaultValue));
}

std::string ReadString(const FilePath& file, std::string_view section, std::string_view key,
                       std::string_view defaultValue)
{
    // A setting that cannot be read is a setting that is not there.
    Result<std::string> read = ReadValue(file, section, key, defaultValue);
    return read ? std::move(*read) : std::string(defaultValue);
}

Result<void> WriteString(const FilePath& file, std::string_view section, std::string_view key,
                         std::string_view value)
{
    const Result<FilePath> target = disk::ResolveLinks(file);
    if (!target)
        return WriteRefusal(file, target.Error());
    disk::RemoveStaleTempFiles(*target);
    const Result<disk::LoadedFile> old = disk::Load(*target);
    if (!old)
        return WriteRefusal(file, old.Error());  // replacing what could not be read would lose it
    // Checked here because root or an administrator may replace anything, and a file nobody may
    // write is meant to stay.
    if (old->exists && old->readOnly)
        return WriteRefusal(file, Error{.text = "The file is read-only."});
    // A value saved into a file that reads as junk could never be read back.
    const Result<DecodedText> decoded = Decode(old->content);
    if (!decoded)
        return WriteRefusal(file, decoded.Error());
    const Result<std::string> updatedText = WithValue(decoded->text, section, key, value);
    if (!updatedText)
        return WriteRefusal(file, updatedText.Error());  // it would spill onto lines of its own
    const Result<std::string> updated = Encode(decoded->encoding, *updatedText);
    if (!updated)
        return WriteRefusal(file, updated.Error());
    static_assert(MaxFileSize == 1024 * 1024, "the reason names the limit");
    if (updated->size() > MaxFileSize)
        return WriteRefusal(
            file, Error{.text = "The file would grow larger than 1 MiB, the most a settings file may hold."});
    if (const Result<void> replaced = disk::Replace(*target, *updated); !replaced)
        return WriteRefusal(file, replaced.Error());
    return {};
}

}  // namespace profile
