// The start with the session on Linux: an XDG autostart entry in a HOME and XDG_CONFIG_HOME of the
// test's own. Where it goes, what a desktop reads back of it (desktop-file-validate; Exec and Icon
// unescaped as a desktop does) for paths with the characters Exec quoting must take care of, the
// same Exec as the menu entry's script writes, and what turning it off leaves alone.

#include "session/SystemStart.h"
#include "support/ChildProcess.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const EntryName = "vorlin-desktop.desktop";
// Relative to the folder that holds the program.
const char* const IconBeside = "share/icons/hicolor/scalable/apps/vorlin-desktop.svg";

// Makes the missing parent folders and replaces an earlier file. A failed ASSERT_TRUE leaves only
// this helper, so the calling test runs on.
void WriteBytes(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << file;
}

::testing::AssertionResult Done(const Result<void>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ErrorLine(result.Error());
}

// An IsOn() that fails marks the test as failed and counts as off, so EXPECT_FALSE(On(...)) also
// demands that the question itself could be answered.
bool On(const SystemStart& start)
{
    const Result<bool> on = start.IsOn();
    EXPECT_TRUE(on) << ErrorLine(on.Error());
    return on && *on;
}

// A key's value as a desktop reads it: the line "Key=" of the file, its escapes undone.
std::optional<std::string> Value(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        // The '=' must follow the key directly, so "Name" does not match a line "Name[pl]=...".
        // The first match in the file wins, whatever group it is in.
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string value;
        for (std::size_t i = key.size() + 1; i < line.size(); ++i) {
            if (line[i] != '\\') {
                value += line[i];
                continue;
            }
            const std::map<char, char> escapes{{'s', ' '}, {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'\\', '\\'}};
            // A backslash that ends the line is looked up as '\0', which is not in the map, so it
            // fails like any other unknown escape.
            const auto escape = escapes.find(++i < line.size() ? line[i] : '\0');
            if (escape == escapes.end()) {
                ADD_FAILURE() << "an unknown escape in " << line;
                return std::nullopt;
            }
            value += escape->second;
        }
        return value;
    }
    return std::nullopt;
}

// The one program that an Exec value starts, as a desktop splits it into arguments: the quotes
// taken away, \" \` \$ \\ undone, "%%" made "%"; a failure for anything else.
std::string ExecArgument(const std::string& exec)
{
    // This undoes the second of two layers; Value() has undone the first. One backslash in a path
    // is four in the file: Value() makes them two, and the loop below makes them one.
    EXPECT_TRUE(exec.size() >= 2 && exec.front() == '"' && exec.back() == '"') << "not one quoted argument: " << exec;
    std::string argument;
    // Runs from after the opening quote to before the closing one. A value shorter than two
    // characters gives an empty argument.
    for (std::size_t i = 1; i + 1 < exec.size(); ++i) {
        char c = exec[i];
        if (c == '\\') {
            c = exec[++i];
            EXPECT_NE(std::string("\"`$\\").find(c), std::string::npos) << "a stray backslash in " << exec;
        } else if (c == '%') {
            // `c` stays '%' while the index passes the second one, so "100%%" adds a single '%'
            // and gives "100%".
            EXPECT_EQ(exec[++i], '%') << "a field code in " << exec;
        } else {
            EXPECT_EQ(std::string("\"`$").find(c), std::string::npos) << "an unescaped " << c << " in " << exec;
        }
        argument += c;
    }
    return argument;
}

// What a program run here printed, and whether it succeeded.
struct ProgramRun {
    std::string output;
    bool succeeded;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::pair<std::string, std::string>>& environment = {})
{
    ChildProcess child(program, arguments, environment);
    ProgramRun run{.output = child.Rest(), .succeeded = false};
    const int status = child.Wait();
    // WEXITSTATUS means something only for a child that exited by itself; one ended by a signal
    // counts as failed.
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// A HOME and an XDG_CONFIG_HOME of the test's own, put back as they were after it.
class SystemStartXdg : public ::testing::Test {
protected:
    // The members are ready before this body runs, so home_ can be used here. Each test sets up
    // its SystemStart afterwards and so sees the changed environment.
    SystemStartXdg()
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            // A variable that was not set gets no entry in saved_, which tells the destructor to
            // unset it instead of giving it a value.
            if (const char* value = std::getenv(name))
                saved_[name] = value;
        }
        ::setenv("HOME", home_.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // The body runs before the members are destroyed, so HOME no longer points into folder_ when
    // that is removed.
    ~SystemStartXdg() override
    {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const auto value = saved_.find(name);
            if (value != saved_.end())
                ::setenv(name, value->second.c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

    // Must stay first: members are initialised in the order of declaration, and the paths below
    // are built from it.
    TempFolder folder_{"system_start_test"};
    const fs::path home_ = folder_.Path() / "home";
    const fs::path autostart_ = home_ / ".config/autostart";
    // Only a path: nothing is created there, and the tests that use it need no program to exist.
    const fs::path program_ = folder_.Path() / "Vorlin Desktop/vorlin-desktop";
    std::map<std::string, std::string> saved_;
};

struct FolderCase {
    const char* name;
    // nullopt leaves the variable unset, as the fixture made it.
    std::optional<std::string> xdgConfigHome;  // relative to the test's folder when it starts with "@"
    const char* autostart;                     // relative to the test's folder
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class AutostartFolder : public SystemStartXdg, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(AutostartFolder, OnWritesTheEntryThereAndOffRemovesIt)
{
    const FolderCase& c = GetParam();
    if (c.xdgConfigHome) {
        // "@my config" becomes an absolute path in the test's folder. Without the "@" the value is
        // set as it stands, so "my config" stays relative, and the entry is expected under HOME
        // instead.
        const std::string value = c.xdgConfigHome->rfind("@", 0) == 0
                                      ? (folder_.Path() / c.xdgConfigHome->substr(1)).string()
                                      : *c.xdgConfigHome;
        ::setenv("XDG_CONFIG_HOME", value.c_str(), 1);
    }
    const fs::path entry = folder_.Path() / c.autostart / EntryName;
    const auto start = SystemStartFor(program_);
    EXPECT_FALSE(On(*start));

    ASSERT_TRUE(Done(start->Set(true)));
    EXPECT_TRUE(fs::is_regular_file(entry));
    EXPECT_TRUE(On(*start));
    // Each folder made for it is the user's alone, as XDG asks.
    struct stat info {};
    // Neither this folder nor the one above it existed before Set(true): for HomeConfig they are
    // .config/autostart and .config. The mask keeps just the permission bits, without the file
    // type.
    ASSERT_EQ(::stat(entry.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(entry.parent_path().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ASSERT_TRUE(Done(start->Set(false)));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(fs::is_directory(entry.parent_path())) << "the folder is the user's";
    EXPECT_FALSE(On(*start));
    // Turning off what is already off is a success, not an error about a missing file.
    ASSERT_TRUE(Done(start->Set(false))) << "off twice";
}

INSTANTIATE_TEST_SUITE_P(
    SystemStart, AutostartFolder,
    ::testing::Values(FolderCase{"HomeConfig", std::nullopt, "home/.config/autostart"},
                      FolderCase{"XdgConfigHome", "@my config", "my config/autostart"},
                      FolderCase{"EmptyXdgConfigHome", "", "home/.config/autostart"},
                      FolderCase{"RelativeXdgConfigHomeIgnored", "my config", "home/.config/autostart"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
    const char* name;
    const char* folder;
    // Whether an icon file is put at IconBeside; the entry must have an Icon line exactly when it
    // is.
    bool icon;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class ProgramPath : public SystemStartXdg, public ::testing::WithParamInterface<PathCase> {};

// Reads the written entry in three ways: with the validator, with the two unescaping steps above,
// and against the Exec line that the install script writes for the same folder.
TEST_P(ProgramPath, TheEntryStartsThisProgramAsADesktopReadsIt)
{
    const PathCase& c = GetParam();
    const fs::path folder = folder_.Path() / c.folder;
    const fs::path program = folder / "vorlin-desktop";
    WriteBytes(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    if (c.icon)
        WriteBytes(folder / IconBeside, "<svg/>");

    const auto start = SystemStartFor(program);
    ASSERT_TRUE(Done(start->Set(true)));
    EXPECT_TRUE(On(*start));
    const fs::path entry = autostart_ / EntryName;
    const ProgramRun validated = RunProgram("/usr/bin/desktop-file-validate", {entry.string()});
    EXPECT_TRUE(validated.succeeded) << validated.output;
    // The validator can succeed and still print hints, so its silence is checked separately.
    EXPECT_EQ(validated.output, "") << "hints or warnings";

    const std::string text = ReadBytes(entry);
    const std::optional<std::string> exec = Value(text, "Exec");
    ASSERT_TRUE(exec) << text;
    EXPECT_EQ(ExecArgument(*exec), program.string());
    // Value() gives nullopt for a missing key, so without an icon file there must be no Icon line
    // at all, not merely an empty one.
    EXPECT_EQ(Value(text, "Icon"), c.icon ? std::optional((folder / IconBeside).string()) : std::nullopt);
    EXPECT_EQ(Value(text, "Type"), "Application");
    EXPECT_EQ(Value(text, "Name"), "Vorlin Desktop");

    // The menu entry's script quotes Exec by the same rule.
    fs::copy_file(INSTALL_DESKTOP_ENTRY, folder / "install-desktop-entry.sh");
    const fs::path applications = folder_.Path() / "applications";
    const ProgramRun installed = RunProgram("/bin/bash", {(folder / "install-desktop-entry.sh").string(), applications.string()});
    ASSERT_TRUE(installed.succeeded) << installed.output;
    // `exec` has only the file's escapes undone, so the quoting itself must agree here, not just
    // the path that it stands for.
    EXPECT_EQ(Value(ReadBytes(applications / EntryName), "Exec"), exec);

    ASSERT_TRUE(Done(start->Set(false)));
    EXPECT_FALSE(fs::exists(entry));
}

// Awkward brings together the characters that need care in Exec: space, quotes, dollar, backtick,
// backslash and percent. Its "%f" must come back as text and not act as a field code, so it has to
// be written as "%%f"; its "%%" needs four.
INSTANTIATE_TEST_SUITE_P(
    SystemStart, ProgramPath,
    ::testing::Values(PathCase{"Plain", "Vorlin", true},
                      PathCase{"WithoutIcon", "Vorlin", false},
                      PathCase{"Awkward", "Anna's apps 100% $HOME `x` \"q\" back\\slash %f %%", true},
                      PathCase{"Polish", "Zażółć gęślą jaźń", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemStartXdg, APathAnEntryCannotHoldIsRefused)
{
    // A byte that is not valid UTF-8 on its own, a line break and a tab.
    for (const char* folder : {"caf\xe9", "two\nlines", "tab\there"}) {
        const fs::path program = folder_.Path() / folder / "vorlin-desktop";
        const Result<void> set = SystemStartFor(program)->Set(true);
        ASSERT_FALSE(set) << folder;
        EXPECT_EQ(set.Error().text, "Unable to write to " + (autostart_ / EntryName).string());
        EXPECT_NE(set.Error().detail, "");
        // The refusal must leave nothing behind, not even an empty or partly written entry.
        EXPECT_FALSE(fs::exists(autostart_ / EntryName)) << folder;
    }
}

TEST_F(SystemStartXdg, OffLeavesWhatIsNotThisProgramsEntry)
{
    const auto start = SystemStartFor(program_);
    // Neither entry starts program_: this one has another file name, and the next has the right
    // file name but the path of another copy.
    const std::string other = "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n";
    const std::string anotherCopy =
        "[Desktop Entry]\nType=Application\nName=Vorlin Desktop\nExec=\"/opt/vorlin/vorlin-desktop\"\n";
    WriteBytes(autostart_ / "other.desktop", other);
    WriteBytes(autostart_ / EntryName, anotherCopy);

    // Another copy of the program starts with the session, not this one: that entry is not ours.
    EXPECT_FALSE(On(*start));
    ASSERT_TRUE(Done(start->Set(false)));
    EXPECT_EQ(ReadBytes(autostart_ / EntryName), anotherCopy);

    // Turning it on makes this copy the one that starts; off then takes only that away.
    ASSERT_TRUE(Done(start->Set(true)));
    EXPECT_TRUE(On(*start));
    ASSERT_TRUE(Done(start->Set(false)));
    // Comparing all names in the folder also catches leftovers, such as a temporary file from a
    // save.
    EXPECT_EQ(NamesIn(autostart_), std::set<std::string>{"other.desktop"});
    EXPECT_EQ(ReadBytes(autostart_ / "other.desktop"), other);
}

TEST_F(SystemStartXdg, AnEntryTurnedOffByTheUserIsOffUntilTurnedOn)
{
    // As a desktop's settings turn an entry off: a line changed, or one added.
    const auto start = SystemStartFor(program_);
    // Each pair is a line to find in the entry and the text to put in its place. The second keeps
    // the found line and adds Hidden=true after it.
    const std::pair<std::string, std::string> changes[] = {
        {"X-GNOME-Autostart-enabled=true\n", "X-GNOME-Autostart-enabled=false\n"},
        {"Terminal=false\n", "Terminal=false\nHidden=true\n"},
    };
    for (const auto& [line, off] : changes) {
        // Each round starts from an entry that is on, so the line to change must be there; a
        // different wording in the entry stops the test at the ASSERT_NE.
        ASSERT_TRUE(Done(start->Set(true)));
        std::string entry = ReadBytes(autostart_ / EntryName);
        const std::size_t at = entry.find(line);
        ASSERT_NE(at, std::string::npos) << entry;
        // replace() changes `entry` and returns it, so the whole edited text is written back.
        WriteBytes(autostart_ / EntryName, entry.replace(at, line.size(), off));
        EXPECT_FALSE(On(*start)) << off;
        ASSERT_TRUE(Done(start->Set(true)));
        EXPECT_TRUE(On(*start)) << off;
        // Turning on must also take away the line that turned the entry off.
        EXPECT_EQ(ReadBytes(autostart_ / EntryName).find(off), std::string::npos) << off;
    }
}

TEST_F(SystemStartXdg, AFileWhereTheFolderShouldBeIsSaid)
{
    // Makes .config as a folder, but puts a plain file where the autostart folder belongs.
    WriteBytes(autostart_, "not a folder");
    const auto start = SystemStartFor(program_);
    // The blocked folder reads as plainly off, while writing to it below is an error.
    EXPECT_FALSE(On(*start));
    const Result<void> set = start->Set(true);
    ASSERT_FALSE(set);
    EXPECT_EQ(ErrorLine(set.Error()), "Unable to write to " + (autostart_ / EntryName).string() + ": Not a directory");

    // The same object is used again once the way is clear, so the earlier failure must not stick
    // to it.
    fs::remove(autostart_);
    ASSERT_TRUE(Done(start->Set(true)));
    EXPECT_TRUE(On(*start));
}

}  // namespace
