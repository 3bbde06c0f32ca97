#include "util/file_owner.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support/temporary_folder.hpp"
#include "util/fd.hpp"

namespace zelk::util {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class FileOwners : public ::testing::Test {
  protected:
    void SetUp() override {
        // An ordinary user (below) creates its files here too.
        fs::permissions(dir_, fs::perms::all);
    }

    Fd create(const std::string& name) const {
        return Fd(::open((dir_ / name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    }
    static FileOwner owner(int fd) {
        struct stat info {};
        ::fstat(fd, &info);
        return owner_of(info);
    }

    zelk_test::TemporaryFolder folder_{"zelk-owners-"};
    const fs::path dir_ = folder_.path();
};

// A group this process is not in.
gid_t foreign_group() {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    groups.push_back(::getegid());
    for (gid_t candidate : {gid_t{0}, gid_t{kNobody}, gid_t{54321}})
        if (std::find(groups.begin(), groups.end(), candidate) == groups.end()) return candidate;
    return gid_t{54321};
}

TEST_F(FileOwners, TheOwnerAFileHasAlreadyNeedsNoRight) {
    Fd fd = create("same");
    ASSERT_TRUE(fd);
    const FileOwner before = owner(fd.get());
    EXPECT_TRUE(give_owner(fd.get(), before).has_value());
    EXPECT_EQ(owner(fd.get()), before);
}

TEST_F(FileOwners, RootGivesAnotherUserAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    Fd fd = create("given");
    ASSERT_TRUE(fd);
    ASSERT_TRUE(give_owner(fd.get(), FileOwner{kNobody, kNobody}).has_value());
    EXPECT_EQ(owner(fd.get()), (FileOwner{kNobody, kNobody}));
}

// A file whose user is already the one asked for still takes the group:
// the group alone differs. Gives the failure bits (1 open, 2 refused, 4 not
// given) of a file made by the running user and given `group`.
int group_only_checks(const fs::path& dir, gid_t group) {
    const uid_t self = ::geteuid();
    Fd fd(::open((dir / ("group-only-" + std::to_string(self))).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd) return 1;
    if (!give_owner(fd.get(), FileOwner{self, group}).has_value()) return 2;
    struct stat after {};
    ::fstat(fd.get(), &after);
    return after.st_uid == self && after.st_gid == group ? 0 : 4;
}

// A group of this process other than the one its new files get.
std::optional<gid_t> another_own_group() {
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    for (gid_t group : groups)
        if (group != ::getegid()) return group;
    return std::nullopt;
}

TEST_F(FileOwners, TheGroupIsGivenWhenOnlyTheGroupDiffers) {
    constexpr gid_t kUsers = 100;
    if (::geteuid() != 0) {
        const auto group = another_own_group();
        if (!group) GTEST_SKIP() << "this user is in no group but the one its files get";
        EXPECT_EQ(group_only_checks(dir_, *group), 0) << "failure bits (1 open, 2 refused, 4 not given)";
        return;
    }
    EXPECT_EQ(group_only_checks(dir_, kNobody), 0) << "as root; failure bits (1 open, 2 refused, 4 not given)";
    // And as an ordinary user who is in a second group.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t groups[] = {kNobody, kUsers};
        if (::setgroups(2, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
        ::_exit(group_only_checks(dir_, kUsers));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "as an ordinary user; failure bits (1 open, 2 refused, 4 not given)";
}

// What an ordinary user meets: another user cannot be given, and the file
// stays theirs; a group they are not in, on their own file, is passed over.
// Run as `nobody` in a child when the tests run as root.
int ordinary_user_checks(const fs::path& dir) {
    int failures = 0;
    const uid_t self = ::geteuid();
    Fd foreign(::open((dir / "foreign").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    Fd group(::open((dir / "group").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!foreign || !group) return 1;
    struct stat before {};
    ::fstat(group.get(), &before);

    auto refused = give_owner(foreign.get(), FileOwner{self == 0 ? kNobody : 0, ::getegid()});
    if (refused.has_value() || refused.error().message() != "Operation not permitted") failures |= 2;
    struct stat after {};
    ::fstat(foreign.get(), &after);
    if (after.st_uid != self) failures |= 4;

    if (!give_owner(group.get(), FileOwner{self, foreign_group()}).has_value()) failures |= 8;
    ::fstat(group.get(), &after);
    if (after.st_uid != self || after.st_gid != before.st_gid) failures |= 16;
    return failures;
}

TEST_F(FileOwners, AnOrdinaryUserKeepsTheFileOrFails) {
    if (::geteuid() != 0) {
        EXPECT_EQ(ordinary_user_checks(dir_), 0);
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
        ::_exit(ordinary_user_checks(dir_));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failure bits (1 open, 2 refusal, 4 user kept, 8 group, 16 group kept)";
}

}  // namespace
}  // namespace zelk::util
