// A save writes the new file beside the old one and renames it into place: what the old file
// carried besides its bytes and mode, its extended attributes and access ACL, must come along.

#include "profile/ProfileFile.h"
#include "support/Files.h"
#include "support/OtherUser.h"
#include "support/ResultChecks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

using Attributes = std::map<std::string, std::string>;

// Every attribute of the file that this process may see, with its value.
Attributes AttributesOf(const fs::path& file)
{
    Attributes attributes;
    std::string names(64 * 1024, '\0');
    const ssize_t namesSize = ::listxattr(file.c_str(), names.data(), names.size());
    EXPECT_GE(namesSize, 0) << file << ": " << std::strerror(errno);
    names.resize(namesSize < 0 ? 0 : static_cast<std::size_t>(namesSize));
    for (std::size_t start = 0; start < names.size();) {
        const std::string name = names.c_str() + start;
        start += name.size() + 1;
        std::string value(64 * 1024, '\0');
        const ssize_t size = ::getxattr(file.c_str(), name.c_str(), value.data(), value.size());
        EXPECT_GE(size, 0) << name << ": " << std::strerror(errno);
        value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
        attributes[name] = value;
    }
    return attributes;
}

// 0, or why the attribute could not be set.
int SetAttribute(const fs::path& file, const std::string& name, const std::string& value)
{
    return ::setxattr(file.c_str(), name.c_str(), value.data(), value.size(), 0) == 0 ? 0 : errno;
}

bool Unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// An access ACL as the kernel takes it in system.posix_acl_access: a version, then entries of tag,
// permissions and id, little-endian, sorted by tag and id.
enum AclTag : std::uint16_t {
    UserObj = 0x01,
    User = 0x02,
    GroupObj = 0x04,
    Group = 0x08,
    Mask = 0x10,
    Other = 0x20
};

struct AclEntry {
    AclTag tag;
    std::uint16_t permissions;
    std::uint32_t id = 0xFFFFFFFF;  // only named users and groups have one
};

std::string LittleEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

std::string AccessAcl(std::initializer_list<AclEntry> entries)
{
    std::string acl = LittleEndian(2, 4);
    for (const AclEntry& entry : entries) {
        acl += LittleEndian(entry.tag, 2) + LittleEndian(entry.permissions, 2) + LittleEndian(entry.id, 4);
    }
    return acl;
}

mode_t ModeOf(const fs::path& file)
{
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 07777;
}

void WriteBytes(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

class SavedAttributes : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteBytes(file_, "[CONFIG]\nCOMPORT=COM1\n");
        const int error = SetAttribute(file_, "user.vorlin.probe", "");
        if (Unsupported(error)) {
            GTEST_SKIP() << "the filesystem of " << dir_ << " refuses user.* attributes";
        }
        ASSERT_EQ(error, 0) << std::strerror(error);
        ASSERT_EQ(::removexattr(file_.c_str(), "user.vorlin.probe"), 0);
    }

    Result<void> Save(const std::string& value)
    {
        return profile::WriteString(file_, "CONFIG", "COMPORT", value);
    }

    TempFolder folder_{"profile_attributes_test"};
    const fs::path dir_ = folder_.Path();
    const fs::path file_ = dir_ / "vorlin.ini";
};

TEST_F(SavedAttributes, UserAttributesSurviveASave)
{
    const Attributes set = {
        {"user.vorlin.note", "recepcja 2"},
        {"user.empty", ""},
        {"user.binary", "\0\x01\xFF\n\0"s},
        {"user.long", std::string(600, 'l')},
    };
    for (const auto& [name, value] : set) {
        ASSERT_EQ(SetAttribute(file_, name, value), 0) << name;
    }
    const Attributes before = AttributesOf(file_);
    for (const auto& [name, value] : set) {
        ASSERT_EQ(before.at(name), value) << name;
    }
    for (const std::string value : {"COM4", "/dev/ttyUSB0"}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(Succeeded(Save(value)));
        EXPECT_EQ(ReadBytes(file_), "[CONFIG]\nCOMPORT=" + value + "\n");
        EXPECT_EQ(AttributesOf(file_), before);
    }
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"vorlin.ini"});
}

// The ACL and the mode are two views of one thing (the group bits are the ACL's mask): both must
// come back as they were, whichever the save sets last.
TEST_F(SavedAttributes, TheAccessAclSurvivesASave)
{
    struct Case {
        const char* name;
        std::string acl;
        mode_t mode;  // what the kernel makes of it
    };
    const Case cases[] = {
        {"NamedUserAndGroup",
         AccessAcl({{UserObj, 6}, {User, 6, 1234}, {GroupObj, 4}, {Group, 4, 2345}, {Mask, 6}, {Other, 0}}),
         0660},
        {"MaskNarrowerThanTheNamedUser",
         AccessAcl({{UserObj, 6}, {User, 7, 1234}, {GroupObj, 6}, {Mask, 4}, {Other, 4}}), 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file_, "[CONFIG]\nCOMPORT=COM1\n");
        const int error = SetAttribute(file_, "system.posix_acl_access", c.acl);
        if (Unsupported(error)) {
            GTEST_SKIP() << "the filesystem of " << dir_ << " has no ACLs";
        }
        ASSERT_EQ(error, 0) << std::strerror(error);
        ASSERT_EQ(ModeOf(file_), c.mode);
        const Attributes before = AttributesOf(file_);
        ASSERT_EQ(before.count("system.posix_acl_access"), 1U);
        EXPECT_TRUE(Succeeded(Save("COM4")));
        EXPECT_EQ(ReadBytes(file_), "[CONFIG]\nCOMPORT=COM4\n");
        EXPECT_EQ(AttributesOf(file_), before);
        EXPECT_EQ(ModeOf(file_), c.mode);
    }
}

// Saved by a user other than root, who may rewrite the file (through its group, or because anyone
// may) but not give the new file away: it becomes theirs, with the old mode and what the system
// lets them copy.
TEST_F(SavedAttributes, AnotherUserKeepsWhatTheyMaySetAndTheSaveStillSucceeds)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can set the capabilities and save as another user";
    }
    // struct vfs_cap_data, revision 2: CAP_NET_RAW permitted and effective.
    const std::string capabilities = LittleEndian(0x02000001, 4) + LittleEndian(1U << 13, 4)
        + LittleEndian(0, 4) + LittleEndian(0, 4) + LittleEndian(0, 4);
    struct Case {
        const char* name;
        mode_t mode;  // the file is root's, in the group of the saver
        Attributes before;
        Attributes after;
    };
    const Case cases[] = {
        // Anyone may read a file's capabilities, but only a privileged user may set them.
        {"CapabilitiesAreLeftBehind",
         0666,
         {{"security.capability", capabilities}, {"user.vorlin.note", "recepcja 2"}},
         {{"user.vorlin.note", "recepcja 2"}}},
        // Written through the group: the new file is the saver's, and with the old mode its owner
        // may not write it, nor set its user.* attributes, once the mode is set.
        {"OwnerMayNotWrite",
         0064,
         {{"user.vorlin.note", "recepcja 2"}},
         {{"user.vorlin.note", "recepcja 2"}}},
    };
    ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file_, "[CONFIG]\nCOMPORT=COM1\n");
        // Attributes last: a change of owner drops the capabilities.
        ASSERT_EQ(::chown(file_.c_str(), 0, NobodyGid), 0);
        ASSERT_EQ(::chmod(file_.c_str(), c.mode), 0);
        for (const auto& [name, value] : c.before) {
            ASSERT_EQ(SetAttribute(file_, name, value), 0) << name;
        }
        ASSERT_EQ(AttributesOf(file_), c.before);

        const int saved = RunAsUser(NobodyUid, NobodyGid, [&] { return Save("COM4") ? 0 : 1; });
        EXPECT_EQ(saved, 0) << "1: the save failed";
        EXPECT_EQ(ReadBytes(file_), "[CONFIG]\nCOMPORT=COM4\n");
        EXPECT_EQ(ModeOf(file_), c.mode);
        EXPECT_EQ(AttributesOf(file_), c.after);
        EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"vorlin.ini"});
        fs::remove(file_);
    }
}

}  // namespace
