// Where the port name is remembered, and how it comes back at start-up.

#include "link/CardReader.h"
#include "platform/ExecutablePath.h"
#include "desk/Settings.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/ResultChecks.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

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
