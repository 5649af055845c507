// The start with the session on Windows, under Wine: the value "Vorlin Desktop" of the user's Run
// key, read back as Windows reads it. The Wine prefix is the build folder's own, but other tests run
// in it too: the values this test touches are put back as they were.

#include "session/SystemStart.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks SystemStart against the real registry of the current user. The fixture first saves the
// values the tests use and deletes them, so each test begins with none of them present, and its
// destructor puts them back. A test then prepares values with Write, calls Set or IsOn on an
// object from SystemStartFor, and compares what Read or RunCommand finds. Start counts as on only
// when the Run value names this program and no StartupApproved record turns it off.
const wchar_t* const RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const ApprovedKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
const wchar_t* const ValueName = L"Vorlin Desktop";
const wchar_t* const OtherName = L"Vorlin Desktop Test Other";

// A value of HKCU\key as the registry holds it: its type and bytes.
struct Value {
    DWORD type;
    std::vector<BYTE> bytes;
    bool operator==(const Value&) const = default;
};

// Asks twice: with no buffer for the size, then for the bytes. A missing value and a failed read
// both give nullopt. RRF_NOEXPAND keeps text such as %ProgramFiles% as stored, so it compares
// equal to what was written.
std::optional<Value> Read(const wchar_t* key, const wchar_t* name)
{
    DWORD type = 0, size = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    Value value{type, std::vector<BYTE>(size)};
    if (::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, nullptr, value.bytes.data(), &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    // The second call sets size to the bytes really copied, which can be fewer than first
    // announced; leftover zeros would break operator==.
    value.bytes.resize(size);
    return value;
}

// An empty value means delete. That result is ignored, since the value may not exist.
void Write(const wchar_t* key, const wchar_t* name, const std::optional<Value>& value)
{
    if (!value) {
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
        return;
    }
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key, name, value->type, value->bytes.data(),
                                static_cast<DWORD>(value->bytes.size())),
              ERROR_SUCCESS);
}

Value Text(const std::wstring& text, DWORD type = REG_SZ)
{
    // The terminating null is stored too: L"ab" becomes 3 characters, 6 bytes.
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return {type, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
}

// The Run value's text, read by RegGetValueW as Windows reads it at logon; nothing when there is none.
std::optional<std::wstring> RunCommand()
{
    wchar_t text[1024];
    // Counted in bytes, not characters. A longer command fails the read and gives nullopt as well.
    DWORD size = sizeof text;
    if (::RegGetValueW(HKEY_CURRENT_USER, RunKey, ValueName, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(text);
}

::testing::AssertionResult Done(const Result<void>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ErrorLine(result.Error());
}

bool On(const SystemStart& start)
{
    const Result<bool> on = start.IsOn();
    // The message is evaluated only on failure, so Error() is not called on a good result. A
    // failed query returns false but has already failed the test, so EXPECT_FALSE(On(...)) cannot
    // hide it.
    EXPECT_TRUE(on) << ErrorLine(on.Error());
    return on && *on;
}

class SystemStartWin32 : public ::testing::Test {
protected:
    SystemStartWin32()
    {
        for (const auto& [key, name] : Touched)
            saved_.push_back(Read(key, name));
        for (const auto& [key, name] : Touched)
            Write(key, name, std::nullopt);
    }
    // Runs after a failed ASSERT too. Values that were absent before are deleted again.
    ~SystemStartWin32() override
    {
        for (std::size_t i = 0; i < saved_.size(); ++i)
            Write(Touched[i].first, Touched[i].second, saved_[i]);
    }

    // saved_ follows this order index by index. A value a new test writes must be listed here, or
    // it outlives the test.
    static constexpr std::pair<const wchar_t*, const wchar_t*> Touched[] = {
        {RunKey, ValueName}, {RunKey, OtherName}, {ApprovedKey, ValueName}};
    std::vector<std::optional<Value>> saved_;
    const std::wstring program_ = L"C:\\Program Files\\Vorlin Zażółć\\vorlin-desktop.exe";
};

TEST_F(SystemStartWin32, OnWritesTheQuotedPathAndOffRemovesOnlyIt)
{
    Write(RunKey, OtherName, Text(L"\"C:\\Other\\other.exe\" /tray"));
    const auto start = SystemStartFor(program_);
    EXPECT_FALSE(On(*start));

    ASSERT_TRUE(Done(start->Set(true)));
    EXPECT_EQ(RunCommand(), L"\"" + program_ + L"\"");
    EXPECT_EQ(Read(RunKey, ValueName)->type, static_cast<DWORD>(REG_SZ));
    EXPECT_TRUE(On(*start));

    ASSERT_TRUE(Done(start->Set(false)));
    EXPECT_EQ(RunCommand(), std::nullopt);
    EXPECT_FALSE(On(*start));
    EXPECT_EQ(Read(RunKey, OtherName), Text(L"\"C:\\Other\\other.exe\" /tray")) << "another program's value";
    ASSERT_TRUE(Done(start->Set(false))) << "off twice";
}

TEST_F(SystemStartWin32, AValueNamingThisProgramInAnotherCaseOrUnquotedIsOn)
{
    const auto start = SystemStartFor(program_);
    // The first command differs in case, Polish letters included; the second has no quotes
    // although the path contains spaces.
    for (const std::wstring& command : {std::wstring(L"\"c:\\program files\\VORLIN ZAŻÓŁĆ\\Vorlin-Desktop.EXE\""), program_}) {
        Write(RunKey, ValueName, Text(command));
        EXPECT_TRUE(On(*start));
        ASSERT_TRUE(Done(start->Set(false)));
        EXPECT_EQ(RunCommand(), std::nullopt);
    }
}

TEST_F(SystemStartWin32, AValueNotNamingThisProgramIsNotOursToRemove)
{
    const auto start = SystemStartFor(program_);
    const Value values[] = {
        Text(L"\"D:\\Vorlin\\vorlin-desktop.exe\""),          // another copy of the program
        Text(L"\"" + program_ + L"\" --other"),                // this one, started otherwise
        Text(L"%ProgramFiles%\\Vorlin\\vorlin-desktop.exe", REG_EXPAND_SZ),
    };
    for (const Value& value : values) {
        Write(RunKey, ValueName, value);
        EXPECT_FALSE(On(*start));
        ASSERT_TRUE(Done(start->Set(false)));
        // Set(false) reports success yet leaves type and bytes unchanged.
        EXPECT_EQ(Read(RunKey, ValueName), value);
    }
    // On makes this copy the one that starts.
    ASSERT_TRUE(Done(start->Set(true)));
    EXPECT_EQ(RunCommand(), L"\"" + program_ + L"\"");
}

TEST_F(SystemStartWin32, TurnedOffInTaskManagerIsOffUntilTurnedOn)
{
    const auto start = SystemStartFor(program_);
    ASSERT_TRUE(Done(start->Set(true)));
    const Value turnedOff{REG_BINARY, {3, 0, 0, 0, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01}};
    // The Run value is still there; this record alone makes the start off, so Set(true) has to
    // remove it.
    Write(ApprovedKey, ValueName, turnedOff);
    EXPECT_FALSE(On(*start));
    ASSERT_TRUE(Done(start->Set(true)));
    EXPECT_TRUE(On(*start));
    EXPECT_EQ(Read(ApprovedKey, ValueName), std::nullopt);

    const Value turnedOn{REG_BINARY, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
    Write(ApprovedKey, ValueName, turnedOn);
    EXPECT_TRUE(On(*start));
    ASSERT_TRUE(Done(start->Set(true)));
    EXPECT_EQ(Read(ApprovedKey, ValueName), turnedOn) << "a record of the user's own is left";
}

}  // namespace
