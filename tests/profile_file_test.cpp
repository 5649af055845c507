/*
 * Reads and saves one INI value in real files and checks what the disk holds afterwards: bytes,
 * mode, links and the names in the folder. The tests put a file, link, folder or FIFO into the
 * fixture's temporary folder, call the profile functions on it and compare the outcome. Refusals
 * go through ExpectWriteError for saves and ReadProblem for reads, so the exact wording of a
 * reason is part of what is tested. The folder listing counts as much as the file, because a save
 * works through a temporary file beside its target and a leftover shows up there. The umask and
 * the file-size limit belong to the whole process, so they change only inside a scope object or a
 * child process.
 */
#include "profile/ProfileDisk.h"
#include "profile/ProfileFile.h"
#include "support/Files.h"
#include "support/IniChange.h"
#include "support/ResultChecks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Why the file that is there could not be read; empty when it was read or is not there.
std::string ReadProblem(const std::filesystem::path& file)
{
    // ReadValue succeeds with the default when the file is missing or lacks the key, so a failure
    // here means that something is there and could not be read.
    const Result<std::string> read = profile::ReadValue(file, "CONFIG", "COMPORT", "COM1");
    if (read)
        return std::string();
    // EXPECT rather than ASSERT: a wrong message is recorded and the detail still goes back to the
    // caller, whose own comparison then runs too.
    EXPECT_EQ(read.Error().text, "Unable to read " + file.string());
    return read.Error().detail;
}

std::string Repeat(char c, std::size_t count)
{
    // Parentheses select the count-and-character constructor; braces would be taken as a list of
    // characters.
    return std::string(count, c);
}

// ---------------------------------------------------------------------------------------------
// Real files

void WriteBytes(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT leaves this helper only. The calling test is marked as failed but goes on with its
    // next line.
    ASSERT_TRUE(out.good()) << file;
}

mode_t ModeOf(const fs::path& file)
{
    // Zeroed first, so that a failed stat gives mode 0 rather than whatever was on the stack.
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    // Drops the file-type bits and keeps the permission, set-id and sticky bits, so that a regular
    // file with st_mode 0100640 compares equal to 0640.
    return info.st_mode & 07777;
}

// Sets the umask for one block and puts the old one back on every way out of it, a failed ASSERT
// included. The umask is shared by the whole process, so a forgotten one would change the modes of
// files that later tests create. Not copyable, since a copy would restore the mask a second time,
// at the wrong moment.
class UmaskScope {
public:
    // umask() returns the mask it replaces, and that is the only way it offers to learn the old
    // one; setting and remembering are therefore one call.
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    ~UmaskScope() { ::umask(old_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t old_;
};

// GoogleTest builds a new fixture object for each test, so the folder and the paths below are made
// anew each time.
class ProfileOnDisk : public ::testing::Test {
protected:
    // Comparing the whole set catches a leftover temporary file as well as a file that has
    // vanished.
    std::set<std::string> Names() const { return NamesIn(dir_); }

    // The refusal the user sees: the same message for every cause, and the cause as its detail.
    void ExpectWriteError(const fs::path& file, std::string_view reason, std::string_view value = "COM4")
    {
        const Result<void> saved = profile::WriteString(file, "CONFIG", "COMPORT", value);
        // Must stop here on an unexpected success: the lines below read Error(), which only a
        // failed result has to offer.
        ASSERT_FALSE(saved) << "saved " << file;
        EXPECT_EQ(saved.Error().text, "Unable to write to " + file.string());
        EXPECT_EQ(saved.Error().detail, reason);
    }

    // Members are initialised in the order of declaration: the folder has to exist before dir_
    // asks for its path, and file_ is built from dir_.
    TempFolder folder_{"profile_file_test"};
    const fs::path dir_ = folder_.Path();
    const fs::path file_ = dir_ / "vorlin.ini";
};

TEST_F(ProfileOnDisk, MissingFileReadsDefault)
{
    EXPECT_EQ(profile::ReadString(file_, "CONFIG", "COMPORT", "COM1"), "COM1");
}

TEST_F(ProfileOnDisk, ReadsStoredAndEmptyValues)
{
    // Section and key are looked up in another case below, and the spaces around the equals sign
    // are not part of the value. EMPTY= is a stored value and reads as an empty string; only a key
    // that is absent gives the default.
    WriteBytes(file_, "[CONFIG]\r\nCOMPORT = /dev/ttyUSB0\r\nEMPTY=\r\n");
    EXPECT_EQ(profile::ReadString(file_, "config", "comport", "COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(profile::ReadString(file_, "CONFIG", "EMPTY", "COM1"), "");
    EXPECT_EQ(profile::ReadString(file_, "CONFIG", "NONE", "COM1"), "COM1");
}

TEST_F(ProfileOnDisk, CreatesMissingFileWithUmaskApplied)
{
    struct Case {
        mode_t umask;
        mode_t expected;
    };
    // A new file should get 0666 less the umask: 022 leaves 0644, 077 leaves 0600 and 002 leaves
    // 0664. A temporary file created as 0600 and renamed without adjusting its mode would fail the
    // first and last case.
    for (const Case c : {Case{022, 0644}, Case{077, 0600}, Case{002, 0664}}) {
        SCOPED_TRACE(c.umask);
        // Without this the second and third case would update the file of the case before and keep
        // its mode, instead of creating one.
        fs::remove(file_);
        {
            UmaskScope mask(c.umask);
            EXPECT_TRUE(Succeeded(profile::WriteString(file_, "CONFIG", "COMPORT", "COM4")));
        }
        EXPECT_EQ(ReadBytes(file_), "[CONFIG]\nCOMPORT=COM4\n");
        EXPECT_EQ(ModeOf(file_), c.expected);
        EXPECT_EQ(Names(), std::set<std::string>{"vorlin.ini"});
    }
    EXPECT_EQ(profile::ReadString(file_, "CONFIG", "COMPORT", "COM1"), "COM4");
}

TEST_F(ProfileOnDisk, UpdatesExistingFileInPlaceOfItsValue)
{
    // Holds what a careless rewrite would lose: a UTF-8 byte-order mark, a comment, CRLF line
    // ends, an empty line and a last line without a line end. Only the bytes of the value may
    // differ afterwards.
    const std::string before = "\xEF\xBB\xBF; settings\r\n[CONFIG]\r\nCOMPORT=COM1\r\n\r\n[X]\r\nY=1";
    WriteBytes(file_, before);
    EXPECT_TRUE(Succeeded(profile::WriteString(file_, "CONFIG", "COMPORT", "/dev/ttyACM0")));
    EXPECT_EQ(ReadBytes(file_),
              "\xEF\xBB\xBF; settings\r\n[CONFIG]\r\nCOMPORT=/dev/ttyACM0\r\n\r\n[X]\r\nY=1");
    EXPECT_EQ(Names(), std::set<std::string>{"vorlin.ini"});
}

TEST_F(ProfileOnDisk, KeepsFileMode)
{
    for (const mode_t mode : {0600, 0640, 0664, 0200}) {
        SCOPED_TRACE(mode);
        WriteBytes(file_, "[CONFIG]\nCOMPORT=COM1\n");
        ASSERT_EQ(::chmod(file_.c_str(), mode), 0);
        // Root reads the file whatever its mode, so only a run as root goes on to check that 0200
        // survives a save.
        if (mode == 0200 && ::geteuid() != 0) {
            ExpectWriteError(file_, "Permission denied");  // cannot be read, so it cannot be rewritten either
            continue;
        }
        // Would take the group bits from a newly created file: 0640 would come out as 0600 and
        // 0664 likewise. The old mode has to be set explicitly to survive.
        UmaskScope mask(077);
        EXPECT_TRUE(Succeeded(profile::WriteString(file_, "CONFIG", "COMPORT", "COM4")));
        EXPECT_EQ(ModeOf(file_), mode);
        ASSERT_EQ(::chmod(file_.c_str(), 0600), 0);
        EXPECT_EQ(ReadBytes(file_), "[CONFIG]\nCOMPORT=COM4\n");
    }
}

TEST_F(ProfileOnDisk, MissingFolderFailsAndCreatesNothing)
{
    // The parent folder is absent, and a save does not create folders; the check on "missing"
    // below would notice one.
    const fs::path file = dir_ / "missing" / "vorlin.ini";
    ExpectWriteError(file, "No such file or directory");
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_TRUE(Names().empty());
}

TEST_F(ProfileOnDisk, ReadOnlyFileIsLeftAlone)
{
    const std::string before = "[CONFIG]\nCOMPORT=COM1\n";
    WriteBytes(file_, before);
    // Renaming needs write permission on the folder, not on the file that is replaced, so the
    // system alone would let this save through. The refusal has to come from a look at the file's
    // own mode. There is no skip for root here: the refusal is expected for root as well.
    ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
    ExpectWriteError(file_, "The file is read-only.");
    EXPECT_EQ(ReadBytes(file_), before);
    EXPECT_EQ(ModeOf(file_), 0444U);
    EXPECT_EQ(Names(), std::set<std::string>{"vorlin.ini"});
}

TEST_F(ProfileOnDisk, ReadOnlyFolderFails)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    WriteBytes(file_, "[CONFIG]\nCOMPORT=COM1\n");
    // The file itself stays writable. What the folder's mode forbids is creating the new file
    // beside it, so the save fails rather than falling back to writing over the old one.
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    ExpectWriteError(file_, "Permission denied");
    EXPECT_EQ(ReadBytes(file_), "[CONFIG]\nCOMPORT=COM1\n");
}

// Whatever sits where the file should be, reading gives the default and a save refuses to replace
// what it could not read; both say why.
TEST_F(ProfileOnDisk, UnusableFileGivesDefaultAndRefusesSave)
{
    // Each case builds its obstacle with make, at the path where the settings file belongs; reason
    // is the detail expected from both the read and the save.
    struct Case {
        const char* name;
        void (*make)(const fs::path&);
        const char* reason;
    };
    // The s suffix keeps the NULs inside the literals, where a plain C string would end at the
    // first one. Utf16OddLength is the two-byte mark and nine more bytes, 11 in all. LinkLoop is a
    // link to its own name. A FIFO without a writer would block a plain open for reading, so a
    // reader that did not look first would hang the test.
    const Case cases[] = {
        {"Directory", [](const fs::path& p) { fs::create_directory(p); }, "It is a folder, not a file."},
        {"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         "It is a FIFO, not a file."},
        {"LinkLoop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         "Too many levels of symbolic links"},
        {"NulBytes", [](const fs::path& p) { WriteBytes(p, "[CONFIG]\nCOMPORT=COM9\n\0\0\0"s); },
         "The file contains NUL bytes and is not a text settings file."},
        {"Utf16WithoutBom", [](const fs::path& p) { WriteBytes(p, "[\0C\0]\0\n\0"s); },
         "The file contains NUL bytes and is not a text settings file."},
        {"Utf16OddLength", [](const fs::path& p) { WriteBytes(p, "\xFF\xFE[\0C\0]\0\n\0\n"s); },
         "The file is UTF-16 text but has an odd number of bytes."},
        {"Utf16Nul", [](const fs::path& p) { WriteBytes(p, "\xFF\xFE[\0C\0]\0\0\0\n\0"s); },
         "The file contains NUL characters and is not a text settings file."},
        {"TooLarge",
         [](const fs::path& p) {
             // The text before the padding is 23 bytes and the line end one more, so the file is
             // 24 bytes over the limit.
             WriteBytes(p, "[CONFIG]\nCOMPORT=COM9\n;" + Repeat('x', profile::MaxFileSize) + "\n");
         },
         "The file is larger than 1 MiB, the most a settings file may hold."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        // Clears what the case before left, folder or link included, without following the link.
        // With an error_code it reports a failure there instead of throwing.
        fs::remove_all(file_, error);
        c.make(file_);
        // Looks at the link itself; following it would run into the loop.
        const auto kind = fs::symlink_status(file_).type();
        // Only a regular file has bytes to compare; opening the FIFO here would block.
        const std::string before = kind == fs::file_type::regular ? ReadBytes(file_) : "";
        EXPECT_EQ(profile::ReadString(file_, "CONFIG", "COMPORT", "COM1"), "COM1");
        EXPECT_EQ(ReadProblem(file_), c.reason);
        ExpectWriteError(file_, c.reason);
        // Replacing the obstacle by a regular file would show here, even though the name in the
        // folder would be the same.
        EXPECT_EQ(fs::symlink_status(file_).type(), kind);
        if (kind == fs::file_type::regular) {
            EXPECT_EQ(ReadBytes(file_), before);
        }
        EXPECT_EQ(Names(), std::set<std::string>{"vorlin.ini"});
    }
}

// A missing file is no problem to report; a readable one reports none either.
TEST_F(ProfileOnDisk, UsableOrMissingFileHasNoProblem)
{
    EXPECT_EQ(ReadProblem(file_), "");
    // Readable, but without the section: ReadValue falls back to the default and that still counts
    // as success.
    WriteBytes(file_, "[OTHER]\n");
    EXPECT_EQ(ReadProblem(file_), "");
}

TEST_F(ProfileOnDisk, ExactlyMaxFileSizeIsStillRead)
{
    std::string content = "[CONFIG]\nCOMPORT=COM9\n;";
    // size() is still 23 when the count is worked out, so 23 + (MaxFileSize - 24) + 1 gives
    // exactly MaxFileSize. Together with the TooLarge case above it pins the limit as inclusive.
    content += Repeat('x', profile::MaxFileSize - content.size() - 1) + "\n";
    ASSERT_EQ(content.size(), profile::MaxFileSize);
    WriteBytes(file_, content);
    EXPECT_EQ(profile::ReadString(file_, "CONFIG", "COMPORT", "COM1"), "COM9");
}

TEST_F(ProfileOnDisk, UnreadableFileGivesDefaultAndRefusesSave)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads anything";
    }
    WriteBytes(file_, "[CONFIG]\nCOMPORT=COM9\n");
    // Writable but not readable. The save is refused all the same, because it must read the other
    // lines in order to keep them.
    ASSERT_EQ(::chmod(file_.c_str(), 0200), 0);
    EXPECT_EQ(profile::ReadString(file_, "CONFIG", "COMPORT", "COM1"), "COM1");
    EXPECT_EQ(ReadProblem(file_), "Permission denied");
    ExpectWriteError(file_, "Permission denied");
}

TEST_F(ProfileOnDisk, ValueThatBreaksTheLineIsRefused)
{
    const std::string before = "[CONFIG]\nCOMPORT=COM1\n";
    WriteBytes(file_, before);
    // Written as it is, the first value would end its line early and start a section [X]. The s
    // suffix makes the last value five bytes long, with the NUL in the middle, and string_view
    // carries that length into the save.
    for (const std::string& value : {"COM4\n[X]"s, "COM4\r"s, "CO\0M4"s}) {
        ExpectWriteError(file_, "The text to save contains a line break or a NUL byte.", value);
        EXPECT_EQ(ReadBytes(file_), before);
    }
}

TEST_F(ProfileOnDisk, SymlinkStaysALink)
{
    struct Case {
        const char* name;
        fs::path target;  // relative to the folder
        fs::path linkText;
    };
    // An empty linkText stands for the full path of the target, which is known only once the
    // temporary folder exists.
    const Case cases[] = {
        {"Relative", "real.ini", "real.ini"},
        {"IntoSubfolder", "sub/real.ini", "sub/real.ini"},
        {"Absolute", "abs.ini", ""},
    };
    fs::create_directory(dir_ / "sub");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir_ / c.target;
        const fs::path link = dir_ / (std::string(c.name) + ".ini");
        WriteBytes(target, "[CONFIG]\nCOMPORT=COM1\n");
        // A mode that a new file would not get under the usual umask, to show that the mode is
        // taken over from the target.
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        fs::create_symlink(c.linkText.empty() ? target : c.linkText, link);
        // A rename onto the path of the link would replace the link by a regular file and leave
        // the target old. The save has to follow the link first and work in the folder of its
        // target, here also a subfolder.
        EXPECT_TRUE(Succeeded(profile::WriteString(link, "CONFIG", "COMPORT", "COM4")));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadBytes(target), "[CONFIG]\nCOMPORT=COM4\n");
        EXPECT_EQ(ModeOf(target), 0640U);
        EXPECT_EQ(profile::ReadString(link, "CONFIG", "COMPORT", "COM1"), "COM4");
    }
}

TEST_F(ProfileOnDisk, LinkChainAndDanglingLink)
{
    // first.ini leads to second.ini and that to real.ini, which does not exist yet. The save must
    // go to the end of the chain and create the file there, leaving both links in place.
    fs::create_symlink("second.ini", dir_ / "first.ini");
    fs::create_symlink("real.ini", dir_ / "second.ini");
    EXPECT_TRUE(Succeeded(profile::WriteString(dir_ / "first.ini", "CONFIG", "COMPORT", "COM4")));
    EXPECT_TRUE(fs::is_symlink(dir_ / "first.ini"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "second.ini"));
    EXPECT_EQ(ReadBytes(dir_ / "real.ini"), "[CONFIG]\nCOMPORT=COM4\n");
}

TEST_F(ProfileOnDisk, LinkLoopFails)
{
    // Two links that name each other, so that no single link points to itself as in the LinkLoop
    // case. Both must still be there after the refused save.
    fs::create_symlink("b.ini", dir_ / "a.ini");
    fs::create_symlink("a.ini", dir_ / "b.ini");
    EXPECT_EQ(profile::ReadString(dir_ / "a.ini", "CONFIG", "COMPORT", "COM1"), "COM1");
    EXPECT_EQ(ReadProblem(dir_ / "a.ini"),
              "Too many levels of symbolic links");
    ExpectWriteError(dir_ / "a.ini", "Too many levels of symbolic links");
    EXPECT_EQ(Names(), (std::set<std::string>{"a.ini", "b.ini"}));
}

// A save puts a new file in the old one's place: a program that has the old file open (an editor,
// a backup, another copy of this program reading it) goes on reading the old content, whole, rather
// than a file emptied or rewritten under it.
TEST_F(ProfileOnDisk, ASaveLeavesTheFileAReaderHoldsOpenAsItWas)
{
    const std::string before = "[CONFIG]\nCOMPORT=COM1\n; " + Repeat('o', 100) + "\n";
    WriteBytes(file_, before);
    struct stat old {};
    ASSERT_EQ(::stat(file_.c_str(), &old), 0);
    // Opened before the save: the descriptor stays with this file even when its name goes to
    // another one.
    const int reader = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(Succeeded(profile::WriteString(file_, "CONFIG", "COMPORT", "COM4")));
    // One byte more than the old content, so that a file that had grown under the reader would
    // give a longer result and fail the comparison.
    std::string held(before.size() + 1, '\0');
    const ssize_t got = ::pread(reader, held.data(), held.size(), 0);
    ::close(reader);
    ASSERT_GE(got, 0);
    held.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(held, before);
    struct stat fresh {};
    ASSERT_EQ(::stat(file_.c_str(), &fresh), 0);
    // The old file was still held open when the new one was made, so the filesystem could not
    // reuse its inode number; equal numbers mean the same file.
    EXPECT_NE(fresh.st_ino, old.st_ino) << "the old file was written over";
    EXPECT_EQ(ReadBytes(file_), "[CONFIG]\nCOMPORT=COM4\n; " + Repeat('o', 100) + "\n");
    EXPECT_EQ(Names(), std::set<std::string>{"vorlin.ini"});
}

// ---------------------------------------------------------------------------------------------
// UTF-16LE files, as Windows Notepad saves them as "Unicode"

// The bytes of `text` in UTF-16LE, without and with the byte-order mark.
std::string Le(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        // Low byte first: U+0141 becomes 41 01. Each unit is written as it stands, with no check
        // of surrogates, so the tests can build files with unpaired ones.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Utf16(std::u16string_view text)
{
    return "\xFF\xFE" + Le(text);
}

TEST_F(ProfileOnDisk, ReadsUtf16Files)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string value;
    };
    // Values come back as UTF-8: the pair D83D DE00 is U+1F600 and reads as F0 9F 98 80. Unpaired
    // surrogates in a comment do not stop the key after them from being found. A file that is
    // nothing but the mark, or one that begins with FE FF, gives the default.
    const Case cases[] = {
        {"Notepad", Utf16(u"[CONFIG]\r\nCOMPORT=/dev/ttyUSB0\r\n"), "/dev/ttyUSB0"},
        {"RulesAsIn8BitFiles", Utf16(u"; x\r\n[config]\r\n comport = \"COM1\" \r\n"), "COM1"},
        {"PolishValue", Utf16(u"[CONFIG]\r\nCOMPORT=/dev/ttyŁódź\r\n"), "/dev/ttyŁódź"},
        {"SurrogatePair", Utf16(u"[CONFIG]\r\nCOMPORT=\xD83D\xDE00\r\n"), "\xF0\x9F\x98\x80"},
        {"LoneSurrogateElsewhere", Utf16(u"; \xDC00\xD800\r\n[CONFIG]\r\nCOMPORT=COM2"), "COM2"},
        {"NoKey", Utf16(u"[CONFIG]\r\n"), "COM1"},
        {"BomOnly", "\xFF\xFE", "COM1"},
        {"BigEndianIsNotRead", "\xFE\xFF" + Le(u"[CONFIG]\r\nCOMPORT=COM2\r\n"), "COM1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file_, c.bytes);
        EXPECT_EQ(profile::ReadString(file_, "CONFIG", "COMPORT", "COM1"), c.value);
    }
}

TEST_F(ProfileOnDisk, SavesIntoUtf16FilesInUtf16)
{
    struct Case {
        const char* name;
        std::string before;
        std::string value;
        std::string after;
    };
    // The value arrives as UTF-8 and is stored as UTF-16. Added lines take the CRLF of the file,
    // while a file with only the mark gets plain line feeds. Unpaired surrogates elsewhere must
    // come back unit for unit, which a strict conversion of the whole text to UTF-8 and back could
    // not do. A second U+FEFF after the mark is kept too, and the section header right behind it
    // is still recognised.
    const Case cases[] = {
        {"Replace", Utf16(u"; Notepad\r\n[CONFIG]\r\nCOMPORT=COM1\r\n[X]\r\nY=1"), "/dev/ttyACM0",
         Utf16(u"; Notepad\r\n[CONFIG]\r\nCOMPORT=/dev/ttyACM0\r\n[X]\r\nY=1")},
        {"PolishValue", Utf16(u"[CONFIG]\r\nCOMPORT=COM1\r\n"), "/dev/ttyŁ",
         Utf16(u"[CONFIG]\r\nCOMPORT=/dev/ttyŁ\r\n")},
        {"SurrogatePairValue", Utf16(u"[CONFIG]\r\nCOMPORT=COM1\r\n"), "\xF0\x9F\x98\x80",
         Utf16(u"[CONFIG]\r\nCOMPORT=\xD83D\xDE00\r\n")},
        {"Insert", Utf16(u"[CONFIG]\r\nA=1\r\n"), "COM4", Utf16(u"[CONFIG]\r\nA=1\r\nCOMPORT=COM4\r\n")},
        {"Append", Utf16(u"[OTHER]\r\nA=ą\r\n"), "COM4",
         Utf16(u"[OTHER]\r\nA=ą\r\n[CONFIG]\r\nCOMPORT=COM4\r\n")},
        {"BomOnly", "\xFF\xFE", "COM4", Utf16(u"[CONFIG]\nCOMPORT=COM4\n")},
        {"LoneSurrogatesKept", Utf16(u"; \xDC00\xD800 \xD800\r\n[CONFIG]\r\nCOMPORT=1\r\n; \xDBFF"), "COM4",
         Utf16(u"; \xDC00\xD800 \xD800\r\n[CONFIG]\r\nCOMPORT=COM4\r\n; \xDBFF")},
        {"Utf8BomInsideKept", Utf16(u"\xFEFF[CONFIG]\r\nCOMPORT=1\r\n"), "COM4",
         Utf16(u"\xFEFF[CONFIG]\r\nCOMPORT=COM4\r\n")},
        {"CtrlZStaysLast", Utf16(u"[CONFIG]\r\nCOMPORT=1\r\n\x1A"), "COM4",
         Utf16(u"[CONFIG]\r\nCOMPORT=COM4\r\n\x1A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file_, c.before);
        EXPECT_TRUE(Succeeded(profile::WriteString(file_, "CONFIG", "COMPORT", c.value)));
        EXPECT_EQ(ReadBytes(file_), c.after);
        EXPECT_EQ(profile::ReadString(file_, "CONFIG", "COMPORT", "COM1"), c.value);
    }
}

// Refusals that come from what is saved rather than from the file that is there.
TEST_F(ProfileOnDisk, SaveRefusalsSayWhyAndLeaveTheFile)
{
    struct Case {
        const char* name;
        std::string before;
        std::string value;
        const char* reason;
    };
    // A3 alone is not valid UTF-8. ED A0 BD ED B8 80 is the pair D83D DE00 with each half encoded
    // separately, which UTF-8 forbids. In GrowsTooLarge the file is 23 + (MaxFileSize - 24) + 1
    // bytes, exactly the limit, so it can be read, and only the extra character of COM12 takes it
    // over.
    const Case cases[] = {
        {"LineBreak", "[CONFIG]\nCOMPORT=COM1\n", "COM4\n[X]", "The text to save contains a line break or a NUL byte."},
        {"NotUtf8IntoUtf16", Utf16(u"[CONFIG]\r\nCOMPORT=COM1\r\n"), "/dev/tty\xA3",
         "The text to save is not UTF-8 and cannot go into a UTF-16 file."},
        {"SurrogateIntoUtf16", Utf16(u"[CONFIG]\r\nCOMPORT=COM1\r\n"), "\xED\xA0\xBD\xED\xB8\x80",
         "The text to save is not UTF-8 and cannot go into a UTF-16 file."},
        {"GrowsTooLarge", "[CONFIG]\nCOMPORT=COM1\n;" + Repeat('x', profile::MaxFileSize - 24) + "\n",
         "COM12", "The file would grow larger than 1 MiB, the most a settings file may hold."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file_, c.before);
        ExpectWriteError(file_, c.reason, c.value);
        EXPECT_EQ(ReadBytes(file_), c.before);
        EXPECT_EQ(Names(), std::set<std::string>{"vorlin.ini"});
    }
    // 8-bit files take any bytes, as they always did.
    WriteBytes(file_, "[CONFIG]\nCOMPORT=COM1\n");
    EXPECT_TRUE(Succeeded(profile::WriteString(file_, "CONFIG", "COMPORT", "/dev/tty\xA3")));
    EXPECT_EQ(ReadBytes(file_), "[CONFIG]\nCOMPORT=/dev/tty\xA3\n");
}

// A save may fill the file up to the size that a read still takes, and not one byte more: a file
// beyond it would be ignored at every start and refused by every later save.
TEST_F(ProfileOnDisk, ASaveNeverMakesAFileTooLargeToRead)
{
    struct Case {
        const char* name;
        bool utf16;
        // Size in bytes that the file would have after the save, not before it.
        std::uintmax_t resultSize;
    };
    // UTF-16 grows in steps of two bytes, so the first size past the limit is two over, not one.
    const Case cases[] = {
        {"EightBitUpToTheLimit", false, profile::MaxFileSize},
        {"EightBitOneByteOver", false, profile::MaxFileSize + 1},
        {"Utf16UpToTheLimit", true, profile::MaxFileSize},
        {"Utf16OneCharacterOver", true, profile::MaxFileSize + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value grows by one character, "COM1" -> "COM12".
        const std::size_t unit = c.utf16 ? 2 : 1;
        const std::u16string head = u"[CONFIG]\nCOMPORT=COM1\n;";
        const std::size_t bom = c.utf16 ? 1 : 0;
        // Works back from the result: take off the growth, turn bytes into characters, then
        // subtract the mark, the head and the final line end. For 1 MiB in UTF-16: (1048576 - 2) /
        // 2 = 524287, less 1, 23 and 1, leaves 524262 characters of padding.
        const std::size_t padding = (c.resultSize - unit) / unit - bom - head.size() - 1;
        std::u16string text = head + std::u16string(padding, u'x') + u"\n";
        std::string before;
        if (c.utf16) {
            before = Utf16(text);
        } else {
            // Copies unit by unit into char, which loses nothing as the text is plain ASCII.
            before.assign(text.begin(), text.end());
        }
        // Guards the arithmetic above: off by one, the cases would no longer sit at the limit and
        // would prove nothing about it.
        ASSERT_EQ(before.size() + unit, c.resultSize);
        WriteBytes(file_, before);
        if (c.resultSize <= profile::MaxFileSize) {
            EXPECT_TRUE(Succeeded(profile::WriteString(file_, "CONFIG", "COMPORT", "COM12")));
            EXPECT_EQ(fs::file_size(file_), c.resultSize);
            EXPECT_EQ(profile::ReadString(file_, "CONFIG", "COMPORT", "COM1"), "COM12");
        } else {
            ExpectWriteError(file_, "The file would grow larger than 1 MiB, the most a settings file may hold.",
                             "COM12");
            EXPECT_EQ(ReadBytes(file_), before);
            // The default is COM4 here, so COM1 can only have come from the file, which is
            // therefore still readable.
            EXPECT_EQ(profile::ReadString(file_, "CONFIG", "COMPORT", "COM4"), "COM1");
        }
        EXPECT_EQ(Names(), std::set<std::string>{"vorlin.ini"});
    }
}

// ---------------------------------------------------------------------------------------------
// Temporary files and saves cut short

void SetAge(const fs::path& path, int seconds)
{
    // Sets access and modification time alike. AT_SYMLINK_NOFOLLOW below ages a link itself and
    // leaves its target's times alone.
    timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A crash in the middle of a save leaves its temporary file behind; the next save clears away those
// that can be nobody else's.
TEST_F(ProfileOnDisk, ASaveRemovesStaleTemporaryFilesOfItsFile)
{
    enum class Kind { File, Folder, Link };
    struct Case {
        const char* name;
        int ageSeconds;
        Kind kind;
        bool ownedByOther;
        bool removed;
    };
    const bool root = ::geteuid() == 0;
    // A stale name is a dot, the name of the settings file, a dot, eight letters or digits and
    // .tmp. The kept files each miss one condition: seven or nine characters, a hyphen, no leading
    // dot, something after .tmp, another settings file, too recent, another owner, or not a
    // regular file. An age of 120 seconds is enough to be removed, an age of 0 is not.
    const Case cases[] = {
        {".vorlin.ini.Ab3dE5fG.tmp", 120, Kind::File, false, true},
        {".vorlin.ini.00000000.tmp", 61 * 60 * 24, Kind::File, false, true},
        {".vorlin.ini.Fresh123.tmp", 0, Kind::File, false, false},
        {".vorlin.ini.Others12.tmp", 120, Kind::File, true, false},
        {".vorlin.ini.Ab3dE5f.tmp", 120, Kind::File, false, false},
        {".vorlin.ini.Ab3dE5f-.tmp", 120, Kind::File, false, false},
        {".vorlin.ini.Ab3dE5fGH.tmp", 120, Kind::File, false, false},
        {"vorlin.ini.Ab3dE5fG.tmp", 120, Kind::File, false, false},
        {".vorlin.ini.Ab3dE5fG.tmp~", 120, Kind::File, false, false},
        {".other.ini.Ab3dE5fG.tmp", 120, Kind::File, false, false},
        {".vorlin.ini.Folder12.tmp", 120, Kind::Folder, false, false},
        {".vorlin.ini.Linked12.tmp", 120, Kind::Link, false, false},
    };
    WriteBytes(file_, "[CONFIG]\nCOMPORT=COM1\n");
    std::set<std::string> kept = {"vorlin.ini"};
    for (const Case& c : cases) {
        if (c.ownedByOther && !root) {
            continue;  // only root can give a file away
        }
        const fs::path path = dir_ / c.name;
        switch (c.kind) {
        case Kind::File:
            WriteBytes(path, "[CONFIG]\nCOMPORT=COM");
            break;
        case Kind::Folder:
            fs::create_directory(path);
            break;
        case Kind::Link:
            fs::create_symlink("vorlin.ini", path);
            break;
        }
        if (c.ownedByOther) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        // Comes after the file is written, as writing sets the modification time to now.
        SetAge(path, c.ageSeconds);
        if (!c.removed) {
            kept.insert(c.name);
        }
    }
    EXPECT_TRUE(Succeeded(profile::WriteString(file_, "CONFIG", "COMPORT", "COM4")));
    // One comparison checks both directions: what should go has gone, and nothing else has.
    EXPECT_EQ(Names(), kept);
    EXPECT_EQ(ReadBytes(file_), "[CONFIG]\nCOMPORT=COM4\n");
}

// A save never leaves a link behind, so a link with a stale temporary name is someone's own: the
// sweep judges the link itself, not the old file it points to, and keeps both.
TEST_F(ProfileOnDisk, AnAgedLinkWithATemporaryNameKeepsItselfAndItsOldTarget)
{
    fs::create_directory(dir_ / "elsewhere");
    struct Case {
        const char* link;
        fs::path target;
    };
    const Case cases[] = {
        {".vorlin.ini.Linked12.tmp", "notes.txt"},                       // beside it, by a relative name
        {".vorlin.ini.Linked34.tmp", dir_ / "elsewhere" / "notes.txt"},  // another folder, by a full path
    };
    WriteBytes(file_, "[CONFIG]\nCOMPORT=COM1\n");
    constexpr int ADaySeconds = 60 * 60 * 24;
    for (const Case& c : cases) {
        // When the target is a full path, dir_ / c.target is that path alone, so the same
        // expression serves both cases.
        WriteBytes(dir_ / c.target, "kept");
        // Old enough to be swept if it were judged through the link, which is what gives the test
        // its force.
        SetAge(dir_ / c.target, ADaySeconds);
        fs::create_symlink(c.target, dir_ / c.link);
        SetAge(dir_ / c.link, ADaySeconds);
    }
    EXPECT_TRUE(Succeeded(profile::WriteString(file_, "CONFIG", "COMPORT", "COM4")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(fs::is_symlink(dir_ / c.link));
        EXPECT_EQ(fs::read_symlink(dir_ / c.link), c.target);
        EXPECT_EQ(ReadBytes(dir_ / c.target), "kept");
    }
    EXPECT_EQ(ReadBytes(file_), "[CONFIG]\nCOMPORT=COM4\n");
}

TEST_F(ProfileOnDisk, StaleTemporaryFilesAreLookedForBesideTheLinkedFile)
{
    fs::create_directory(dir_ / "real");
    WriteBytes(dir_ / "real" / "settings.ini", "[CONFIG]\nCOMPORT=COM1\n");
    fs::create_symlink("real/settings.ini", file_);
    // Named after settings.ini, not vorlin.ini: both the folder and the name of temporary files
    // follow the file at the end of the link.
    WriteBytes(dir_ / "real" / ".settings.ini.Ab3dE5fG.tmp", "[CON");
    SetAge(dir_ / "real" / ".settings.ini.Ab3dE5fG.tmp", 120);
    EXPECT_TRUE(Succeeded(profile::WriteString(file_, "CONFIG", "COMPORT", "COM4")));
    EXPECT_FALSE(fs::exists(dir_ / "real" / ".settings.ini.Ab3dE5fG.tmp"));
    EXPECT_TRUE(fs::is_symlink(file_));
}

// The last step of a save can still fail once the new file is written out: what sits at the target
// is a folder that no file may take the place of. The save says so, the folder stays as it was,
// and its temporary file goes.
TEST_F(ProfileOnDisk, ANewFileThatCannotTakeTheTargetsPlaceFailsTheSave)
{
    fs::create_directory(file_);
    WriteBytes(file_ / "inside", "kept");
    // Calls the disk layer directly, since WriteString already refuses a folder when it tries to
    // read it and would never reach the rename.
    const Result<void> replaced = profile::disk::Replace(file_, "[CONFIG]\nCOMPORT=COM4\n");
    ASSERT_FALSE(replaced) << "saved";
    // EISDIR is what rename reports when a file is to replace a folder.
    EXPECT_EQ(replaced.Error().systemCode, EISDIR) << replaced.Error().text;
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(NamesIn(file_), std::set<std::string>{"inside"});
    EXPECT_EQ(Names(), std::set<std::string>{"vorlin.ini"});
}

// The old file stays whole when the new one cannot be written out in full: the file-size limit
// stops the write part-way, as a full disk would. A save that wrote over the old file in place
// would leave it cut.
TEST_F(ProfileOnDisk, ASaveCutShortLeavesTheOldFileWhole)
{
    constexpr rlim_t Limit = 8192;
    struct Case {
        const char* name;
        std::string before;
    };
    const Case cases[] = {
        {"EightBit", "[CONFIG]\nCOMPORT=COM1\n; " + Repeat('o', 3000) + "\n"},
        {"Utf16", Utf16(u"[CONFIG]\r\nCOMPORT=COM1\r\n; " + std::u16string(1500, u'o') + u"\r\n")},
    };
    // 24576 bytes, three times the limit in 8-bit and more in UTF-16, yet far below the 1 MiB
    // check, so the refusal must come from the write itself.
    const std::string value = Repeat('n', 3 * Limit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old file has to fit under the limit, about 3 KB in both cases, so that only the new
        // one runs into it.
        ASSERT_LT(c.before.size(), Limit);
        WriteBytes(file_, c.before);
        // In a child, so that the limit and the ignored signal do not reach the tests after this.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // By default SIGXFSZ would kill the process at the limit. Ignored, as set just above,
            // it lets the write fail with EFBIG, whose text is the "File too large" looked for
            // below.
            const rlimit limit{Limit, Limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
                ::_exit(10);
            }
            // The outcome travels as an exit status, because an EXPECT that failed in the child
            // would be recorded only in the child. _exit runs no destructors, so the child does
            // not tear down the fixture that the parent still uses.
            const Result<void> saved = profile::WriteString(file_, "CONFIG", "COMPORT", value);
            if (saved)
                ::_exit(11);
            ::_exit(saved.Error().detail == "File too large" ? 0 : 12);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit status below means something only if the child ended by itself; one killed by a
        // signal stops here.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: saved, 12: another reason";
        EXPECT_EQ(ReadBytes(file_), c.before);
        EXPECT_EQ(Names(), std::set<std::string>{"vorlin.ini"});
    }
}

}  // namespace
