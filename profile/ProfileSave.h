#pragma once

// A save's temporary file. Its steps are the same on every system and are written once, in
// ProfileSave.cpp: the name beside the target, the random part of it, writing all the bytes, then
// flushing before the file takes the target's place, and removing the temporary file again when a
// step fails. What each step does through the system is in ProfileDiskPosix.cpp or
// ProfileDiskWin32.cpp, behind the calls in `disk::os` below.

#include "platform/FilePath.h"
#include "platform/Result.h"

#ifdef _WIN32
#include "platform/UniqueHandle.h"
#else
#include "platform/UniqueFd.h"
#endif

#include <cstdint>
#include <string>
#include <string_view>

namespace profile::disk {

// A file name in the system's own form: bytes on Linux, UTF-16 on Windows.
using FileName = std::basic_string<FilePath::value_type>;
using FileNameView = std::basic_string_view<FilePath::value_type>;

#ifdef _WIN32
using OpenFile = UniqueHandle;
#else
using OpenFile = UniqueFd;
#endif

// Temporary files are named ".<file name>.<8 letters or digits>.tmp"; this is the part before the
// letters and digits.
FileName TempNameStart(const FilePath& target);

// Whether `name` is that of a temporary file of the target whose TempNameStart() is `start`.
bool IsTempName(FileNameView name, FileNameView start);

// Writes all of `bytes` to `file`, from where it stands.
Result<void> WriteAll(const OpenFile& file, std::string_view bytes);

// The calls to the system that a save's steps are made of; each system has its own.
namespace os {

// The file name of `file`, and the path of a file named `name` in the same folder.
FileName NameOf(const FilePath& file);
FilePath Beside(const FilePath& file, FileNameView name);

// Whether two parts of file names are the same name, by the system's rules (case matters on Linux,
// not on Windows).
bool SameNames(FileNameView a, FileNameView b);

// A number that differs between programs running at once, to seed the random names with.
std::uint64_t ProcessNumber();

// Creates the file `path`, which must not exist yet, for writing.
Result<OpenFile> CreateNew(const FilePath& path);

// Whether CreateNew failed only because a file of that name is there already.
bool AlreadyExists(const Error& error);

// Writes some of `bytes`, at least one when it succeeds; how many.
Result<std::size_t> WriteSome(const OpenFile& file, std::string_view bytes);

// Gives the new file `temp` what the file at `target` has that the user may count on (owner,
// permissions, attributes), when there is one.
Result<void> KeepWhatTheOldFileHad(const FilePath& target, const OpenFile& temp);

// Writes what the system still holds of `file` through to the disk.
Result<void> Flush(const OpenFile& file);

// How the new content took the target's place.
enum class Placed {
    Renamed,         // the temporary file is the target now
    WrittenInPlace,  // the bytes were written over the target's; the temporary file is still there
};

// Puts the closed temporary file `temp`, which holds `bytes`, in the place of `target`.
Result<Placed> PutInPlace(const FilePath& temp, const FilePath& target, std::string_view bytes);

// Makes a rename into `target`'s folder last through a power cut, as far as the system can.
void MakeRenameLast(const FilePath& target);

// Removes the file; a file that cannot be removed stays.
void Remove(const FilePath& file);

}  // namespace os

}  // namespace profile::disk
