// An upgrade replaces the executable while the program runs. The port chosen after that must
// still be remembered where the next start looks: beside the executable, under its own name.

#include "support/ChildProcess.h"
#include "support/Files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// A copy of the program, driven through its standard input and output (tests/driven_desktop.cpp).
class RunningProgram : public ChildProcess {
public:
    // The offscreen platform lets Qt run the program where there is no display.
    explicit RunningProgram(const fs::path& executable)
        : ChildProcess(executable, {}, {{"QT_QPA_PLATFORM", "offscreen"}})
    {
    }
};

class SettingsAfterUpgrade : public ::testing::Test {
protected:
    std::set<std::string> Names() const { return NamesIn(dir_); }

    TempFolder folder_{"settings_upgrade_test"};
    // Members are initialised in the order they are declared, so folder_ must stay first: dir_ is
    // taken from it, and the two paths below from dir_.
    const fs::path dir_ = folder_.Path();
    const fs::path executable_ = dir_ / "vorlin-desktop";
    const fs::path settings_ = dir_ / "vorlin-desktop.ini";
};

TEST_F(SettingsAfterUpgrade, ASaveGoesWhereTheNextStartLooks)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below can capture nothing and get the path as
        // their argument.
        void (*upgrade)(const fs::path& executable);
        bool replaced;  // a new executable is there for the next start
    };
    const Case cases[] = {
        {"NewBuildRenamedOverIt",
         [](const fs::path& executable) {
             const fs::path newBuild = executable.string() + ".new";
             fs::copy_file(DRIVEN_DESKTOP, newBuild);
             // The rename swaps the directory entry in one step, while the running process keeps
             // the old file, now without a name.
             fs::rename(newBuild, executable);
         },
         true},
        {"RemovedAndCopiedAgain",
         [](const fs::path& executable) {
             // copy_file refuses an existing target by default, so the old file has to go first.
             fs::remove(executable);
             fs::copy_file(DRIVEN_DESKTOP, executable);
         },
         true},
        {"Removed", [](const fs::path& executable) { fs::remove(executable); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, or the last one's files would make copy_file fail
        // and spoil the check of names.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        fs::copy_file(DRIVEN_DESKTOP, executable_);
        std::ofstream(settings_) << "[CONFIG]\nCOMPORT=COM1\n";

        RunningProgram program(executable_);
        // Waiting for this line ensures that the program has started and loaded COM1 before its
        // file is replaced.
        ASSERT_EQ(program.ReadLine(), "ready COM1");
        c.upgrade(executable_);
        // Linux adds " (deleted)" to this link once the running file has lost its name. A settings
        // name made from that text would be "vorlin-desktop (deleted).ini", which the next start
        // would not look for.
        const fs::path seen = fs::read_symlink("/proc/" + std::to_string(program.Pid()) + "/exe");
        ASSERT_EQ(seen.string(), executable_.string() + " (deleted)") << "not the case being tested";

        program.WriteLine("/dev/ttyUSB7");
        EXPECT_EQ(program.Rest(), "port /dev/ttyUSB7\n") << "no error box";
        const int status = program.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        EXPECT_EQ(ReadBytes(settings_), "[CONFIG]\nCOMPORT=/dev/ttyUSB7\n");
        // Comparing the whole folder also catches a settings file saved under a second name, or a
        // leftover ".new".
        std::set<std::string> expected = {"vorlin-desktop.ini"};
        if (c.replaced)
            expected.insert("vorlin-desktop");
        EXPECT_EQ(Names(), expected);

        if (c.replaced) {
            RunningProgram next(executable_);
            EXPECT_EQ(next.ReadLine(), "ready /dev/ttyUSB7");
            next.EndInput();
            EXPECT_EQ(next.Rest(), "");
            EXPECT_EQ(next.Wait(), 0);
        }
    }
}

}  // namespace
