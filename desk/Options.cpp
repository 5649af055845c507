/*
 * Maps the menu's options to keys of one settings section and back. Loading starts from everything
 * off and stops at the first key that cannot be read, so the caller gets a whole set or an error.
 * Saving compares two sets and goes through the changed keys in a fixed order, stopping at the
 * first failed write.
 */
#include "desk/Options.h"

#include "profile/ProfileFile.h"

#include <string>
#include <string_view>

namespace {

constexpr std::string_view Section = "CONFIG";
constexpr std::string_view ConnectAtStartKey = "AUTOCONNECT";
constexpr std::string_view OnTopKey = "ONTOP";
constexpr std::string_view TypeCodeKey = "TYPECODE";
constexpr std::string_view TypeEnterKey = "TYPEENTER";
constexpr std::string_view LogReadsKey = "LOGREADS";

// As Windows reads a number from an INI file: the digits it starts with; "1", "01" and "1 # tak"
// are on, "0", "" and "tak" off.
bool IsOn(std::string_view value)
{
    // Leading zeros are passed over until another character decides: "007" is on at the 7, "0x1"
    // is off at the x, and "-1" is off at its sign.
    for (const char c : value) {
        if (c < '0' || c > '9')
            return false;
        if (c != '0')
            return true;
    }
    return false;
}

}  // namespace

Result<DeskOptions> LoadOptions(const FilePath& file)
{
    const auto flag = [&file](std::string_view key) -> Result<bool> {
        return IsOn(TRY(profile::ReadValue(file, Section, key, "")));
    };
    DeskOptions options;
    options.connectAtStart = TRY(flag(ConnectAtStartKey));
    options.alwaysOnTop = TRY(flag(OnTopKey));
    options.typeCode = CodeFormNamed(TRY(profile::ReadValue(file, Section, TypeCodeKey, "")));
    options.typeEnter = TRY(flag(TypeEnterKey));
    options.logReads = TRY(flag(LogReadsKey));
    return options;
}

Result<void> SaveOptions(const FilePath& file, const DeskOptions& before, const DeskOptions& after)
{
    const auto save = [&file](std::string_view key, std::string_view value) {
        return profile::WriteString(file, Section, key, value);
    };
    // Compares with `before`, not with the file: a flag that is off in both sets writes nothing,
    // even where the file holds "1".
    const auto saveFlag = [&save](std::string_view key, bool was, bool is) -> Result<void> {
        return was == is ? Result<void>() : save(key, is ? "1" : "0");
    };
    TRY(saveFlag(ConnectAtStartKey, before.connectAtStart, after.connectAtStart));
    TRY(saveFlag(OnTopKey, before.alwaysOnTop, after.alwaysOnTop));
    // Off is an empty form: the key stays, naming no form.
    if (before.typeCode != after.typeCode)
        TRY(save(TypeCodeKey, after.typeCode ? CodeFormName(*after.typeCode) : ""));
    TRY(saveFlag(TypeEnterKey, before.typeEnter, after.typeEnter));
    TRY(saveFlag(LogReadsKey, before.logReads, after.logReads));
    return {};
}
