#include "session/SystemStart.h"

#include "platform/Win32Text.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace {

constexpr const wchar_t* RunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where Task Manager's "Startup" tab records a Run value the user turned off, under the same name.
constexpr const wchar_t* ApprovedKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr const wchar_t* ValueName = L"Vorlin Desktop";
constexpr const char* RunValueText = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Vorlin Desktop";

struct KeyCloser {
    void operator()(HKEY key) const noexcept { ::RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

Failed<Error> Refusal(std::string_view whatFailed, LSTATUS status)
{
    const Error reason = SystemError(static_cast<int>(status));
    return Failure(Error{std::string(whatFailed) + RunValueText, reason.text, reason.systemCode});
}

// The text of the string value `name` of HKCU\`key`: nothing when there is none; an empty text when
// it is of another type, which this program never writes.
Result<std::optional<std::wstring>, LSTATUS> StringValue(const wchar_t* key, const wchar_t* name)
{
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text.data(), &size);
        if (status == ERROR_SUCCESS) {
            text.resize(size / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0')
                text.pop_back();
            return std::optional<std::wstring>(std::move(text));
        }
        if (status == ERROR_FILE_NOT_FOUND)
            return std::optional<std::wstring>();
        if (status == ERROR_UNSUPPORTED_TYPE)
            return std::optional<std::wstring>(std::wstring());
        if (status != ERROR_MORE_DATA)
            return Failure(status);
        text.resize(size / sizeof(wchar_t) + 1);
    }
}

// Whether Task Manager records the program's Run value as turned off: the first byte of its
// binary value odd (3 off, 2 on).
bool TurnedOffInTaskManager()
{
    BYTE approval[12]{};
    DWORD size = sizeof approval;
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER, ApprovedKey, ValueName, RRF_RT_REG_BINARY, nullptr, approval, &size);
    return status == ERROR_SUCCESS && size > 0 && (approval[0] & 1) != 0;
}

LSTATUS DeleteValue(const wchar_t* key, const wchar_t* name)
{
    HKEY opened = nullptr;
    LSTATUS status = ::RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &opened);
    if (status != ERROR_SUCCESS)
        return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    const UniqueKey open(opened);
    status = ::RegDeleteValueW(open.get(), name);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

class RunKeySystemStart final : public SystemStart {
public:
    explicit RunKeySystemStart(FilePath executable) : executable_(std::move(executable)) {}

    Result<bool> IsOn() const override
    {
        const auto value = StringValue(RunKey, ValueName);
        if (!value)
            return Refusal("Unable to read ", value.Error());
        return *value && NamesThisProgram(**value) && !TurnedOffInTaskManager();
    }

    Result<void> Set(bool on) override { return on ? Add() : Remove(); }

private:
    // The command Windows runs: the path quoted, since it may hold blanks.
    std::wstring Command() const { return L"\"" + executable_ + L"\""; }

    // Names this executable, quoted or not, in any case, as Windows' paths are.
    bool NamesThisProgram(const std::wstring& command) const
    {
        const auto same = [](const std::wstring& a, const std::wstring& b) {
            return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                          TRUE) == CSTR_EQUAL;
        };
        return same(command, Command()) || same(command, executable_);
    }

    // Writes the value, in the place of one naming another copy of the program (moved, or an older
    // one), which this copy now replaces; and takes back Task Manager's record of it turned off.
    Result<void> Add() const
    {
        HKEY created = nullptr;
        LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &created,
                                           nullptr);
        if (status != ERROR_SUCCESS)
            return Refusal("Unable to write to ", status);
        const UniqueKey key(created);
        const std::wstring command = Command();
        status = ::RegSetValueExW(key.get(), ValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                  static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS)
            return Refusal("Unable to write to ", status);
        if (TurnedOffInTaskManager()) {
            if (const LSTATUS deleted = DeleteValue(ApprovedKey, ValueName); deleted != ERROR_SUCCESS)
                return Refusal("Unable to write to ", deleted);
        }
        return {};
    }

    // Removes the value only when it names this executable: another copy's is not ours to take.
    Result<void> Remove() const
    {
        const auto value = StringValue(RunKey, ValueName);
        if (!value)
            return Refusal("Unable to remove ", value.Error());
        if (!*value || !NamesThisProgram(**value))
            return {};
        if (const LSTATUS status = DeleteValue(RunKey, ValueName); status != ERROR_SUCCESS)
            return Refusal("Unable to remove ", status);
        return {};
    }

    FilePath executable_;
};

}  // namespace

std::unique_ptr<SystemStart> SystemStartFor(const FilePath& executable)
{
    return std::make_unique<RunKeySystemStart>(executable);
}
