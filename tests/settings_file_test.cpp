// Where the port name is remembered, and how it comes back at start-up.

#include "desk/Settings.h"
#include "desk/SettingsLocation.h"
#include "link/CardReader.h"
#include "platform/ExecutablePath.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/ResultChecks.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

TEST(ReplaceExtension, ReplacesTheFileNamesLastExtensionOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/vorlin/vorlin-desktop", "/opt/vorlin/vorlin-desktop.ini"},
        {"/opt/vorlin/reader.exe", "/opt/vorlin/reader.ini"},
        {"/opt/vorlin/reader.v2.bin", "/opt/vorlin/reader.v2.ini"},
        {"/opt/vorlin.d/reader", "/opt/vorlin.d/reader.ini"},
        {"/opt/a.b/vorlin.desktop.bin", "/opt/a.b/vorlin.desktop.ini"},
        {"/opt/vorlin/.reader", "/opt/vorlin/.ini"},
        {"/opt/vorlin/reader.", "/opt/vorlin/reader.ini"},
    };
    for (const auto& [executable, settings] : cases)
        EXPECT_EQ(ReplaceExtension(executable, ".ini"), settings) << executable;
}

TEST(SettingsFile, LiesBesideTheExecutable)
{
    EXPECT_EQ(SettingsFilePath(), fs::canonical(TEST_FOLDER) / "settings_file_test.ini");
}

// The settings file's name is the executable's with only its last extension replaced, whatever dots
// the executable's name or its folders have.
TEST(SettingsFile, TakesTheExecutablesNameUpToItsLastDot)
{
    const TempFolder folder("settings_file_test");
    const fs::path dotted = folder.Path() / "a.b";
    fs::create_directory(dotted);
    const std::pair<const char*, const char*> cases[] = {
        {"vorlin-desktop", "vorlin-desktop.ini"},
        {"vorlin.desktop.bin", "vorlin.desktop.ini"},
        {"vorlin.desktop", "vorlin.ini"},
    };
    for (const auto& [executable, settings] : cases) {
        SCOPED_TRACE(executable);
        fs::copy_file(PRINT_SETTINGS_PATH, dotted / executable);
        ChildProcess program((dotted / executable).string(), {});
        EXPECT_EQ(program.ReadLine(), (dotted / settings).string());
        EXPECT_EQ(program.Wait(), 0);
    }
}

// Where the settings file lies, from where the program lies, whether a file is beside it, and
// XDG_CONFIG_HOME and HOME ("" when unset).
TEST(SettingsLocation, BesideAPortableCopyInTheUsersFolderForAnInstalledOne)
{
    struct Case {
        const char* executable;
        bool fileBeside;
        const char* configHome;
        const char* home;
        const char* settings;
    };
    const Case cases[] = {
        // Portable: cmake --install to a folder of its own, the tarball, a build.
        {"/home/anna/apps/vorlin-desktop", false, "/home/anna/.cfg", "/home/anna",
         "/home/anna/apps/vorlin-desktop.ini"},
        {"/opt/vorlin-desktop-1.0-linux-x86_64/vorlin-desktop", false, "", "/home/anna",
         "/opt/vorlin-desktop-1.0-linux-x86_64/vorlin-desktop.ini"},
        {"/home/anna/binary/vorlin-desktop", false, "", "/home/anna", "/home/anna/binary/vorlin-desktop.ini"},
        {"/usr/bin/tools/vorlin-desktop", false, "", "/home/anna", "/usr/bin/tools/vorlin-desktop.ini"},
        {"/home/anna/Bin/vorlin-desktop", false, "", "/home/anna", "/home/anna/Bin/vorlin-desktop.ini"},
        // Installed: the user's settings folder, under a name of its own whatever the program's.
        {"/usr/bin/vorlin-desktop", false, "/home/anna/.cfg", "/home/anna",
         "/home/anna/.cfg/vorlin-desktop/vorlin-desktop.ini"},
        {"/usr/bin/vorlin-desktop", false, "", "/home/anna",
         "/home/anna/.config/vorlin-desktop/vorlin-desktop.ini"},
        {"/usr/local/bin/vorlin.desktop", false, "", "/home/anna",
         "/home/anna/.config/vorlin-desktop/vorlin-desktop.ini"},
        {"/home/anna/.local/bin/vorlin-desktop", false, "/home/anna/.cfg/", "/home/anna/",
         "/home/anna/.cfg/vorlin-desktop/vorlin-desktop.ini"},
        {"/usr/bin/vorlin-desktop", false, "", "/", "/.config/vorlin-desktop/vorlin-desktop.ini"},
        // A relative XDG_CONFIG_HOME is ignored; so is a relative HOME, and with neither the file
        // is beside the program.
        {"/usr/bin/vorlin-desktop", false, ".cfg", "/home/anna",
         "/home/anna/.config/vorlin-desktop/vorlin-desktop.ini"},
        {"/usr/bin/vorlin-desktop", false, "~/.cfg", "/home/anna",
         "/home/anna/.config/vorlin-desktop/vorlin-desktop.ini"},
        {"/usr/bin/vorlin-desktop", false, "", "home/anna", "/usr/bin/vorlin-desktop.ini"},
        {"/usr/bin/vorlin-desktop", false, "", "", "/usr/bin/vorlin-desktop.ini"},
        // A file already beside an installed program stays the one it uses.
        {"/usr/bin/vorlin-desktop", true, "/home/anna/.cfg", "/home/anna", "/usr/bin/vorlin-desktop.ini"},
        {"/home/anna/bin/vorlin-desktop", true, "", "/home/anna", "/home/anna/bin/vorlin-desktop.ini"},
    };
    for (const Case& c : cases) {
        const ConfigHomeVariables variables{.configHome = c.configHome, .home = c.home};
        EXPECT_EQ(SettingsFileFor(c.executable, c.fileBeside, variables).native(), c.settings)
            << c.executable << (c.fileBeside ? " with a file beside" : "")
            << ", XDG_CONFIG_HOME=" << c.configHome << ", HOME=" << c.home;
    }
}

// The rule above as the program meets it: the executable's folder, a file beside it, and the
// variables as set in its environment.
TEST(SettingsLocation, OfTheRunningProgram)
{
    const TempFolder folder("settings_file_test");
    const fs::path bin = folder.Path() / "bin";
    fs::create_directory(bin);
    const fs::path program = bin / "vorlin-desktop";
    fs::copy_file(PRINT_SETTINGS_PATH, program);
    const std::string home = folder.Path() / "home";
    const auto settingsSeen = [&program](const std::string& configHome, const std::string& homeFolder) {
        ChildProcess child(program.string(), {}, {{"XDG_CONFIG_HOME", configHome}, {"HOME", homeFolder}});
        const std::string line = child.ReadLine();
        EXPECT_EQ(child.Wait(), 0);
        return line;
    };
    EXPECT_EQ(settingsSeen("/srv/config", home), "/srv/config/vorlin-desktop/vorlin-desktop.ini");
    EXPECT_EQ(settingsSeen("", home), home + "/.config/vorlin-desktop/vorlin-desktop.ini");
    // Anything by the name beside it, even a link that leads nowhere, is the file it uses.
    fs::create_symlink("nowhere.ini", bin / "vorlin-desktop.ini");
    EXPECT_EQ(settingsSeen("/srv/config", home), (bin / "vorlin-desktop.ini").string());
}

// An installed program's first save makes the user's settings folder, open to the user alone; when
// it cannot, the save says which file it could not write and why.
TEST(SettingsLocation, TheFirstSaveMakesTheFolder)
{
    const TempFolder folder("settings_file_test");
    const fs::path settings = folder.Path() / "config" / "vorlin-desktop" / "vorlin-desktop.ini";
    ASSERT_TRUE(Succeeded(SaveSettings(settings, "/dev/ttyUSB3")));
    EXPECT_EQ(ReadBytes(settings), "[CONFIG]\nCOMPORT=/dev/ttyUSB3\n");
    for (const fs::path& made : {settings.parent_path(), settings.parent_path().parent_path()}) {
        struct stat status {};
        ASSERT_EQ(::stat(made.c_str(), &status), 0) << made;
        EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
    }
    const Result<std::string> loaded = LoadSettings(settings, "COM4");
    ASSERT_TRUE(Succeeded(loaded));
    EXPECT_EQ(*loaded, "/dev/ttyUSB3");

    // A file where the folder should be: even root cannot make a folder under it.
    std::ofstream(folder.Path() / "file") << "x";
    const fs::path blocked = folder.Path() / "file" / "vorlin-desktop" / "vorlin-desktop.ini";
    const Result<void> refused = SaveSettings(blocked, "/dev/ttyUSB3");
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Error().text, "Unable to write to " + blocked.string());
    EXPECT_EQ(refused.Error().detail,
              "Unable to make the folder " + (folder.Path() / "file" / "vorlin-desktop").string()
                  + ": Not a directory");
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override { fs::remove(SettingsFilePath()); }
    void TearDown() override { fs::remove(SettingsFilePath()); }

    void WriteFile(const std::string& content) { std::ofstream(SettingsFilePath()) << content; }
    std::string ReadFile() { return ReadBytes(SettingsFilePath()); }
};

TEST_F(Settings, LoadsTheRememberedPortOrKeepsTheBuiltInOne)
{
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, "COM4"},
        {"[CONFIG]\nCOMPORT=COM1\n", "COM1"},
        {"[config]\r\ncomport = /dev/ttyUSB0 \r\n", "/dev/ttyUSB0"},
        {"[CONFIG]\nCOMPORT=\n", ""},
        {"[OTHER]\nCOMPORT=COM9\n", "COM4"},
    };
    for (const auto& [content, port] : cases) {
        fs::remove(SettingsFilePath());
        if (content != nullptr)
            WriteFile(content);
        const Result<std::string> loaded = LoadSettings(SettingsFilePath(), "COM4");
        ASSERT_TRUE(Succeeded(loaded));
        EXPECT_EQ(*loaded, port) << (content ? content : "(no file)");
    }
}

TEST_F(Settings, AnEmptyRememberedPortFailsToConnect)
{
    WriteFile("[CONFIG]\nCOMPORT=\n");
    CardReader reader;
    const Result<std::string> loaded = LoadSettings(SettingsFilePath(), reader.PortName());
    ASSERT_TRUE(Succeeded(loaded));
    reader.SetPortName(*loaded);
    EXPECT_FALSE(reader.OpenPort());
}

TEST_F(Settings, SaveCreatesTheFileOrChangesOnlyThePort)
{
    ASSERT_TRUE(Succeeded(SaveSettings(SettingsFilePath(), "COM7")));
    EXPECT_EQ(ReadFile(), "[CONFIG]\nCOMPORT=COM7\n");

    WriteFile("; reception desk 2\n[Display]\nScale=2\n\n[CONFIG]\nComPort=COM7\nBaud=2400\n");
    ASSERT_TRUE(Succeeded(SaveSettings(SettingsFilePath(), "/dev/ttyUSB1")));
    EXPECT_EQ(ReadFile(), "; reception desk 2\n[Display]\nScale=2\n\n[CONFIG]\nComPort=/dev/ttyUSB1\nBaud=2400\n");

    const Result<std::string> loaded = LoadSettings(SettingsFilePath(), "COM4");
    ASSERT_TRUE(Succeeded(loaded));
    EXPECT_EQ(*loaded, "/dev/ttyUSB1");
}

}  // namespace
