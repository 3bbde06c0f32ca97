#include "util/safe_folder.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support/temporary_folder.hpp"

namespace zelk::util {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class SafeFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = folder_.path();
        auto base = resolve_safe_folder(dir_);
        // Never a skip: an open sticky /tmp failing is the very fault to
        // catch, and every test that keeps files in it needs it safe.
        ASSERT_TRUE(base) << "the temporary folder itself fails: " << base.error().message();
        dir_ = *base;
    }

    // A folder under the test's own, with that mode and, when given, owner
    // (and group, else the owner's number).
    fs::path folder(const std::string& name, mode_t mode, std::optional<uid_t> owner = std::nullopt,
                    std::optional<gid_t> group = std::nullopt) const {
        const fs::path path = dir_ / name;
        fs::create_directories(path);
        if (owner) {
            EXPECT_EQ(::chown(path.c_str(), *owner, group.value_or(*owner)), 0);
        }
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }

    zelk_test::TemporaryFolder folder_{"zelk-safe-folder-"};
    fs::path dir_;
};

TEST_F(SafeFolders, EveryFolderUpToTheRootIsJudged) {
    const bool root = ::geteuid() == 0;
    const std::string d = dir_.string();
    std::ofstream(dir_ / "file") << "x";
    folder("shared", 01777);
    folder("shared/private", 0700);
    folder("open", 0777);
    folder("open/private", 0700);
    folder("team", 0770);
    folder("team/others", 0702);
    fs::create_directory_symlink(dir_ / "open" / "private", dir_ / "link-to-open");
    fs::create_directory_symlink(dir_ / "shared" / "private", dir_ / "link-to-shared");
    if (root) {
        folder("theirs", 01777, kNobody);
        folder("theirs/private", 0700);
        folder("given", 0755, kNobody);
        folder("given/private", 0700);
        // The owner is the user, whatever the group says.
        folder("roots-in-their-group", 0755, 0, kNobody);
        folder("theirs-in-roots-group", 0755, kNobody, 0);
    }

    struct Case {
        std::string path;
        std::optional<std::string> real;  // passes, resolved to this
        std::string fault;                // else this
        bool needs_root = false;
    } const cases[] = {
        {d, d, ""},
        {d + "/shared", d + "/shared", ""},
        {d + "/shared/private/../private", d + "/shared/private", ""},
        {d + "/link-to-shared", d + "/shared/private", ""},
        {d + "/open", std::nullopt, d + "/open is writable by its group and others without the sticky bit"},
        {d + "/open/private", std::nullopt, d + "/open is writable by its group and others without the sticky bit"},
        {d + "/link-to-open", std::nullopt, d + "/open is writable by its group and others without the sticky bit"},
        {d + "/team", std::nullopt, d + "/team is writable by its group without the sticky bit"},
        {d + "/team/others", std::nullopt, d + "/team/others is writable by others without the sticky bit"},
        {d + "/file", std::nullopt, d + "/file is not a folder"},
        {d + "/missing", std::nullopt, d + "/missing cannot be resolved: No such file or directory"},
        {d + "/theirs", std::nullopt, d + "/theirs belongs to user 65534", true},
        {d + "/theirs/private", std::nullopt, d + "/theirs belongs to user 65534", true},
        {d + "/given/private", std::nullopt, d + "/given belongs to user 65534", true},
        {d + "/roots-in-their-group", d + "/roots-in-their-group", "", true},
        {d + "/theirs-in-roots-group", std::nullopt, d + "/theirs-in-roots-group belongs to user 65534", true},
    };
    for (const auto& c : cases) {
        if (c.needs_root && !root) continue;
        auto judged = resolve_safe_folder(c.path);
        if (c.real) {
            ASSERT_TRUE(judged.has_value()) << c.path << ": " << judged.error().message();
            EXPECT_EQ(*judged, fs::path(*c.real)) << c.path;
        } else {
            ASSERT_FALSE(judged.has_value()) << c.path << " passed";
            EXPECT_EQ(judged.error().message(), c.fault) << c.path;
        }
    }
}

// Acts as another user until the end of the block; root's saved id lets it
// come back.
class ActingAs {
  public:
    explicit ActingAs(uid_t user) : acting_(::seteuid(user) == 0) {}
    ~ActingAs() {
        if (acting_) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
    bool acting() const { return acting_; }

  private:
    bool acting_;
};

// An ordinary user whose folders' group is not their own number, as when
// their primary group is shared or numbered apart.
TEST_F(SafeFolders, AnOrdinaryUserIsJudgedByTheFoldersUserNotItsGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may act as another user";
    constexpr uid_t kSomeoneElse = 1000;
    const std::string d = dir_.string();
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);  // the other user must reach what is below
    folder("mine-in-their-group", 0755, kNobody, kSomeoneElse);
    folder("theirs-in-my-group", 0755, kSomeoneElse, kNobody);

    const ActingAs nobody(kNobody);
    ASSERT_TRUE(nobody.acting());
    if (::faccessat(AT_FDCWD, dir_.c_str(), X_OK, AT_EACCESS) != 0) {
        GTEST_SKIP() << "another user cannot reach the temporary folder";
    }
    auto mine = resolve_safe_folder(d + "/mine-in-their-group");
    ASSERT_TRUE(mine.has_value()) << mine.error().message();
    EXPECT_EQ(*mine, fs::path(d + "/mine-in-their-group"));
    auto theirs = resolve_safe_folder(d + "/theirs-in-my-group");
    ASSERT_FALSE(theirs.has_value()) << "passed";
    EXPECT_EQ(theirs.error().message(), d + "/theirs-in-my-group belongs to user 1000");
}

// What the check says of `path` in a child whose root folder is `root`:
// "passes as" the real path, or the fault; nothing when the child may not
// change its root.
std::optional<std::string> judged_under_root(const fs::path& root, const std::string& path) {
    int ends[2];
    if (::pipe(ends) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (::chroot(root.c_str()) != 0 || ::chdir("/") != 0) ::_exit(2);
        auto judged = resolve_safe_folder(path);
        const std::string said = judged ? "passes as " + judged->string() : judged.error().message();
        const bool sent = ::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(ends[1]);
    std::string said;
    char buffer[512];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
    ::close(ends[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) return std::nullopt;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    return said;
}

// Only a root folder that others may write to tells a walk that judges "/"
// from one that stops below it: a child sees a folder the test made so as
// its root.
TEST_F(SafeFolders, TheRootFolderIsJudgedToo) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may change a process's root";
    const auto root = folder("open-root", 0777);
    folder("open-root/inside", 0755);
    const auto judged = judged_under_root(root, "/inside");
    if (!judged) GTEST_SKIP() << "this process may not change its root";
    EXPECT_EQ(*judged, "/ is writable by its group and others without the sticky bit");
}

}  // namespace
}  // namespace zelk::util
