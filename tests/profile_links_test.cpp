// A save through a symbolic link replaces the file the link leads to and keeps the link. Root does
// not follow a link that another user owns: that user could point it at any file on the system
// (a copy of /etc/shadow in their own folder, or /etc/shadow itself) and root would rewrite it.
// Everybody else follows links as before.

#include "profile/ProfileFile.h"
#include "support/Files.h"
#include "support/OtherUser.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Saves COMPORT=COM4 with profile::WriteString through symbolic links and checks which links are
// followed, depending on who owns them and who saves. The tests make their links with MakeLink in
// a temporary folder, save through the first one, then look at the target, the names in the folder
// and the links themselves. Both tests need root, because only root can give links away: one saves
// as root, the other passes the save to RunAsUser with the nobody ids. LinkInfo and MakeLink act
// on the link itself, not on what it leads to.
const std::string ShadowLike = "root:$y$j9T$aSaLt$aHaSh:19700:0:99999:7:::\nnobody:*:19700:0:99999:7:::\n";

void WriteBytes(const fs::path& file, std::string_view bytes)
{
    // Binary mode keeps the bytes exactly as given, and truncation drops what an earlier round
    // left in the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

struct stat LinkInfo(const fs::path& link)
{
    // lstat describes the link; stat would follow it and report the target's owner instead.
    struct stat info {};
    EXPECT_EQ(::lstat(link.c_str(), &info), 0) << link;
    return info;
}

struct Link {
    const char* name;
    // Stored in the link word for word, so a bare name such as "real.ini" leads to a file beside
    // the link.
    const char* to;
    uid_t owner;
};

void MakeLink(const fs::path& folder, const Link& link)
{
    const fs::path path = folder / link.name;
    fs::create_symlink(link.to, path);
    // lchown changes the link rather than its target, which may not exist yet. A group of -1
    // leaves the group as it is.
    ASSERT_EQ(::lchown(path.c_str(), link.owner, static_cast<gid_t>(-1)), 0) << path;
}

class LinksAsRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "only root can give a link to another user";
        }
    }

    TempFolder folder_{"profile_links_test"};
    // Must stay below folder_: members are initialised in the order they are declared, and this
    // one reads folder_.
    const fs::path dir_ = folder_.Path();
};

TEST_F(LinksAsRoot, RootFollowsOnlyItsOwnLinks)
{
    struct Case {
        const char* name;
        std::vector<Link> links;  // the first is the settings file
        // When false the last link leads to nothing: a followed save must create real.ini, and a
        // refused one must not.
        bool targetExists;
        const char* refusedLink;  // nullptr: followed
    };
    const Case cases[] = {
        {"RootsLink", {{"vorlin.ini", "real.ini", 0}}, true, nullptr},
        {"RootsLinkToNothingYet", {{"vorlin.ini", "real.ini", 0}}, false, nullptr},
        {"ChainOfRootsLinks",
         {{"vorlin.ini", "middle.ini", 0}, {"middle.ini", "real.ini", 0}},
         true,
         nullptr},
        {"AnotherUsersLink", {{"vorlin.ini", "real.ini", NobodyUid}}, true, "vorlin.ini"},
        {"AnotherUsersLinkToNothingYet", {{"vorlin.ini", "real.ini", NobodyUid}}, false, "vorlin.ini"},
        {"AnotherUsersLinkInAChain",
         {{"vorlin.ini", "middle.ini", 0}, {"middle.ini", "real.ini", NobodyUid}},
         true,
         "middle.ini"},
        {"AnotherUsersLinkToRootsLink",
         {{"vorlin.ini", "middle.ini", NobodyUid}, {"middle.ini", "real.ini", 0}},
         true,
         "vorlin.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so files of the previous one cannot upset the
        // comparison of names.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const fs::path file = dir_ / c.links.front().name;
        const fs::path real = dir_ / "real.ini";
        for (const Link& link : c.links) {
            MakeLink(dir_, link);
        }
        if (c.targetExists) {
            WriteBytes(real, ShadowLike);
            ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        }
        // Taken before the save, to show that a refused one leaves no additional file behind.
        const std::set<std::string> names = NamesIn(dir_);

        std::optional<std::string> refusal;
        if (const Result<void> saved = profile::WriteString(file, "CONFIG", "COMPORT", "COM4"); !saved) {
            EXPECT_EQ(saved.Error().text, "Unable to write to " + file.string());
            refusal = saved.Error().detail;
        }

        if (c.refusedLink == nullptr) {
            EXPECT_EQ(refusal, std::nullopt);
            // Reading real.ini directly, not through the link, shows that the value reached the
            // target.
            EXPECT_EQ(profile::ReadString(real, "CONFIG", "COMPORT", "COM1"), "COM4");
            EXPECT_EQ(NamesIn(dir_).count("real.ini"), 1U);
        } else {
            EXPECT_EQ(refusal,
                      "The symbolic link " + (dir_ / c.refusedLink).string()
                          + " belongs to another user; root does not follow it.");
            EXPECT_EQ(fs::exists(real), c.targetExists);
            if (c.targetExists) {
                EXPECT_EQ(ReadBytes(real), ShadowLike);
            }
            EXPECT_EQ(NamesIn(dir_), names);
        }
        for (const Link& link : c.links) {
            const fs::path path = dir_ / link.name;
            ASSERT_TRUE(fs::is_symlink(path)) << path;
            EXPECT_EQ(fs::read_symlink(path), link.to);
            EXPECT_EQ(LinkInfo(path).st_uid, link.owner);
        }
    }
}

// Anyone but root saves through a link whoever owns it, as always: the link stays and the file it
// leads to is replaced.
TEST_F(LinksAsRoot, OtherUsersFollowAnyonesLink)
{
    const fs::path desk = dir_ / "desk";
    // The saving user has to pass through dir_, which stays root's, and needs a folder of its own
    // inside it to replace files in.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    fs::create_directory(desk);
    ASSERT_EQ(::chown(desk.c_str(), NobodyUid, NobodyGid), 0);
    for (const uid_t owner : {uid_t{0}, uid_t{1234}, NobodyUid}) {
        SCOPED_TRACE(owner);
        const fs::path real = desk / "real.ini";
        const fs::path link = desk / "vorlin.ini";
        // Removes the link, not its target. In the first round there is none yet, and remove then
        // just returns false.
        fs::remove(link);
        WriteBytes(real, "[CONFIG]\nCOMPORT=COM1\n");
        ASSERT_EQ(::chown(real.c_str(), NobodyUid, NobodyGid), 0);
        MakeLink(desk, {"vorlin.ini", "real.ini", owner});

        const int saved = RunAsUser(NobodyUid, NobodyGid, [&] {
            return profile::WriteString(link, "CONFIG", "COMPORT", "COM4") ? 0 : 1;
        });
        EXPECT_EQ(saved, 0) << "1: the save failed";
        EXPECT_EQ(ReadBytes(real), "[CONFIG]\nCOMPORT=COM4\n");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(LinkInfo(link).st_uid, owner);
        EXPECT_EQ(NamesIn(desk), (std::set<std::string>{"real.ini", "vorlin.ini"}));
    }
}

}  // namespace
