#include "util/safe_folder.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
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
        if (!base) GTEST_SKIP() << "the temporary folder itself fails: " << base.error().message();
        dir_ = *base;
    }

    // A folder under the test's own, with that mode and, when given, owner.
    fs::path folder(const std::string& name, mode_t mode, std::optional<uid_t> owner = std::nullopt) const {
        const fs::path path = dir_ / name;
        fs::create_directories(path);
        if (owner) {
            EXPECT_EQ(::chown(path.c_str(), *owner, *owner), 0);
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
    }

    struct Case {
        std::string path;
        std::optional<std::string> real;  // passes, resolved to this
        std::string fault;                  // else this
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

}  // namespace
}  // namespace zelk::util
