// An upgrade replaces the executable while the program runs. The port chosen after that must
// still be remembered where the next start looks: beside the executable, under its own name.

#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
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

// A copy of the program, driven through its standard input and output (tests/support/DrivenDesktop.cpp).
class RunningProgram {
public:
    explicit RunningProgram(const fs::path& executable)
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        UniqueFd childInput(input[0]);
        UniqueFd childOutput(output[1]);
        toChild_.Reset(input[1]);
        fromChild_.Reset(output[0]);
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(childInput.Get(), STDIN_FILENO);
            ::dup2(childOutput.Get(), STDOUT_FILENO);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    ~RunningProgram()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t Pid() const { return pid_; }

    // The next line the program prints, without its line break; empty once it has ended.
    std::string ReadLine()
    {
        std::string line;
        char c = 0;
        while (::read(fromChild_.Get(), &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    void WriteLine(const std::string& line)
    {
        const std::string bytes = line + "\n";
        ASSERT_EQ(::write(toChild_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    void EndInput() { toChild_.Reset(); }

    // Everything still to be printed, then the exit status.
    std::string Rest()
    {
        std::string rest;
        for (std::string line = ReadLine(); !line.empty(); line = ReadLine())
            rest += line + "\n";
        return rest;
    }

    int Wait()
    {
        int status = -1;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    UniqueFd toChild_;
    UniqueFd fromChild_;
};

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SettingsAfterUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "settings_upgrade_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        executable_ = dir_ / "vorlin-desktop";
        settings_ = dir_ / "vorlin-desktop.ini";
    }

    void TearDown() override { fs::remove_all(dir_); }

    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path dir_;
    fs::path executable_;
    fs::path settings_;
};

TEST_F(SettingsAfterUpgrade, ASaveGoesWhereTheNextStartLooks)
{
    struct Case {
        const char* name;
        void (*upgrade)(const fs::path& executable);
        bool replaced;  // a new executable is there for the next start
    };
    const Case cases[] = {
        {"NewBuildRenamedOverIt",
         [](const fs::path& executable) {
             const fs::path newBuild = executable.string() + ".new";
             fs::copy_file(DRIVEN_DESKTOP, newBuild);
             fs::rename(newBuild, executable);
         },
         true},
        {"RemovedAndCopiedAgain",
         [](const fs::path& executable) {
             fs::remove(executable);
             fs::copy_file(DRIVEN_DESKTOP, executable);
         },
         true},
        {"Removed", [](const fs::path& executable) { fs::remove(executable); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        fs::copy_file(DRIVEN_DESKTOP, executable_);
        std::ofstream(settings_) << "[CONFIG]\nCOMPORT=COM1\n";

        RunningProgram program(executable_);
        ASSERT_EQ(program.ReadLine(), "ready COM1");
        c.upgrade(executable_);
        const fs::path seen = fs::read_symlink("/proc/" + std::to_string(program.Pid()) + "/exe");
        ASSERT_EQ(seen.string(), executable_.string() + " (deleted)") << "not the case being tested";

        program.WriteLine("/dev/ttyUSB7");
        EXPECT_EQ(program.Rest(), "port /dev/ttyUSB7\n") << "no error box";
        const int status = program.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        EXPECT_EQ(ReadFile(settings_), "[CONFIG]\nCOMPORT=/dev/ttyUSB7\n");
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
