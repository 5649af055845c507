// An installed program (in a folder named bin) keeps each user's port in that user's settings
// folder: the port chosen in Konfiguracja is saved there, read back at the next start, and nothing
// is written beside the program. The program itself, driven through its standard input and output
// (tests/driven_desktop.cpp).

#include "support/ChildProcess.h"
#include "support/Files.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(InstalledSettings, AUsersPortIsSavedInTheirFolderAndReadBack)
{
    const TempFolder folder("installed_settings_test");
    const fs::path bin = folder.Path() / "usr" / "bin";
    fs::create_directories(bin);
    const fs::path executable = bin / "vorlin-desktop";
    fs::copy_file(DRIVEN_DESKTOP, executable);
    // Neither the folder nor ~/.config is there yet, as for a new user.
    const fs::path home = folder.Path() / "home" / "anna";
    fs::create_directories(home);
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"QT_QPA_PLATFORM", "offscreen"}, {"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}};
    const auto ended = [](ChildProcess& program) {
        const int status = program.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    };

    {
        ChildProcess program(executable.string(), {}, environment);
        ASSERT_EQ(program.ReadLine(), "ready COM4");
        program.WriteLine("/dev/ttyUSB7");
        EXPECT_EQ(program.Rest(), "port /dev/ttyUSB7\n") << "no error box";
        ended(program);
    }
    const fs::path settings = home / ".config" / "vorlin-desktop" / "vorlin-desktop.ini";
    EXPECT_EQ(ReadBytes(settings), "[CONFIG]\nCOMPORT=/dev/ttyUSB7\n");
    struct stat status {};
    ASSERT_EQ(::stat(settings.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(NamesIn(bin), std::set<std::string>{"vorlin-desktop"}) << "a file written beside the program";

    ChildProcess again(executable.string(), {}, environment);
    EXPECT_EQ(again.ReadLine(), "ready /dev/ttyUSB7");
    again.EndInput();
    EXPECT_EQ(again.Rest(), "");
    ended(again);
}

}  // namespace
