/*
 * Tests the file helpers. read_file should return a whole file or the system's error text, and
 * write_file_atomically should replace a target, even a symlink, without leaving a temporary
 * behind. Temporary files and folders should be created only when new and removed unless renamed
 * away, and temporary_directory should fall back to /tmp. Each fixture test works in its own
 * TemporaryFolder and counts the entries there to show that no stray file remains.
 */
#include "util/file.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support/temporary_folder.hpp"
#include "util/temporary_file.hpp"

namespace zelk::util {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
  protected:
    static void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // lstat reports a symlink itself rather than its target, and the 07777 mask drops the
    // file-type bits so the result compares directly with modes such as 0640.
    static mode_t mode_of(const fs::path& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        return info.st_mode & 07777;
    }
    // Counts only the top level of the test's folder, not what lies inside subfolders.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }

    zelk_test::TemporaryFolder folder_{"zelk-files-"};
    const fs::path dir_ = folder_.path();
};

TEST_F(Files, ReadsWholeFilesAndReportsTheSystemsText) {
    const std::string big(200000, 'z');
    // The trailing 0xff byte checks that a byte outside ASCII comes back unchanged.
    put(dir_ / "big", big + "\xff");
    auto read = read_file(dir_ / "big");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, big + "\xff");

    auto missing = read_file(dir_ / "missing");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "No such file or directory");
    auto directory = read_file(dir_);
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error().message(), "Is a directory");

    EXPECT_TRUE(path_exists(dir_ / "big"));
    EXPECT_TRUE(path_exists(dir_));
    fs::create_symlink("nowhere", dir_ / "dangling");
    // path_exists follows the link, so a link to nothing counts as absent.
    EXPECT_FALSE(path_exists(dir_ / "dangling"));
}

TEST_F(Files, AtomicWriteReplacesTheTargetWholeWithTheGivenMode) {
    put(dir_ / "config", std::string(10000, 'x'));
    ASSERT_TRUE(write_file_atomically(dir_ / "config", "new", 0640).has_value());
    EXPECT_EQ(*read_file(dir_ / "config"), "new");
    EXPECT_EQ(mode_of(dir_ / "config"), 0640u);

    // A link at the target is replaced, never written through.
    put(dir_ / "elsewhere", "theirs");
    fs::create_symlink("elsewhere", dir_ / "link");
    // The write goes to the link's own name, so the link gives way to a regular file while the
    // file it pointed at keeps its bytes.
    ASSERT_TRUE(write_file_atomically(dir_ / "link", "mine", 0600).has_value());
    EXPECT_FALSE(fs::is_symlink(dir_ / "link"));
    EXPECT_EQ(*read_file(dir_ / "elsewhere"), "theirs");

    auto failed = write_file_atomically(dir_ / "no" / "config", "x", 0600);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "No such file or directory");
    EXPECT_EQ(entries(), 3u);  // config, elsewhere, link: no temporary file left
}

TEST_F(Files, TemporaryFilesAreCreatedNewAndRemovedUnlessKept) {
    put(dir_ / "taken", "someone's");
    fs::create_symlink("target", dir_ / "link");
    for (const char* name : {"taken", "link"}) {
        auto refused = TemporaryFile::create(dir_ / name);
        ASSERT_FALSE(refused.has_value()) << name;
        EXPECT_EQ(refused.error().value(), EEXIST) << name;
    }
    EXPECT_EQ(*read_file(dir_ / "taken"), "someone's");
    EXPECT_FALSE(path_exists(dir_ / "target"));

    {
        auto file = TemporaryFile::create(dir_ / "scratch");
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(mode_of(dir_ / "scratch"), 0600u);
        ASSERT_TRUE(file->write("abc").has_value());
        // Moved, it is still removed once, by its last owner.
        TemporaryFile moved = std::move(*file);
        EXPECT_TRUE(path_exists(dir_ / "scratch"));
    }
    EXPECT_FALSE(path_exists(dir_ / "scratch"));

    {
        auto kept = TemporaryFile::create_unique(dir_ / "kept-", ".yaml");
        ASSERT_TRUE(kept.has_value());
        // Only the length is checked: six characters go between the prefix and the suffix.
        EXPECT_EQ(kept->path().filename().string().size(), std::string("kept-XXXXXX.yaml").size());
        ASSERT_TRUE(kept->write("k").has_value());
        // Once renamed, the file stays at its new name after kept goes out of scope.
        ASSERT_TRUE(kept->rename_to(dir_ / "result").has_value());
    }
    EXPECT_EQ(*read_file(dir_ / "result"), "k");

    {
        auto directory = TemporaryDirectory::create_unique(dir_ / "private-");
        ASSERT_TRUE(directory.has_value());
        EXPECT_EQ(mode_of(directory->path()), 0700u);
        put(directory->path() / "file", "x");
        // A link out of the folder: the checks after the block show that removing the folder takes
        // the link and the file but leaves result, which the link pointed at, untouched.
        fs::create_symlink(dir_ / "result", directory->path() / "link");
    }
    EXPECT_EQ(entries(), 3u);  // taken, link, result
    EXPECT_EQ(*read_file(dir_ / "result"), "k");
}

TEST(TemporaryDirectory, IsTmpdirWhenItNamesOneElseTmp) {
    // No value given falls back to /tmp.
    EXPECT_EQ(temporary_directory(std::nullopt), fs::path("/tmp"));
    // An empty value names no directory: a file made there would land in
    // whatever the current directory is.
    EXPECT_EQ(temporary_directory(std::string()), fs::path("/tmp"));
    EXPECT_EQ(temporary_directory(std::string("/var/scratch")), fs::path("/var/scratch"));
}

}  // namespace
}  // namespace zelk::util
