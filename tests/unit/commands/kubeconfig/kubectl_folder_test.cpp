/*
 * Checks the refusal `make_kubectl_folder` gives when neither the temporary folder named by TMPDIR
 * nor the folder holding the kubeconfig is fit for kubectl to read zelk's files from. Each case
 * builds both faults from real folders, files and links made under one temporary folder. It then
 * compares the whole message: both faults, then for each folder the command or condition that
 * would mend it, or nothing when no simple step would. Cases that depend on the user's rights run
 * only as root or only as a user other than root.
 */
#include "commands/kubernetes/kubeconfig/kubectl_folder.hpp"

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "context/environment.hpp"
#include "test_support/temporary_folder.hpp"

namespace zelk::commands::kubernetes {
namespace {

namespace fs = std::filesystem;

// The owner given to the `theirs` folder, which the expected fault repeats as `user 65534`.
constexpr uid_t kNobody = 65534;

// With nowhere safe, the refusal says for each folder what would make it
// pass, by the reason it fails: the folder named in the reason made, kept
// from others or given back, quoted for a shell.
TEST(KubectlFolder, TheRefusalSaysWhatWouldMakeEachFolderPass) {
    const zelk_test::TemporaryFolder made("kubectl-folder-");
    const fs::path base = made.path();
    const std::string b = base.string();
    // Makes a folder with the given owner and mode. Both calls are checked so that a failed setup
    // shows up here rather than as a different refusal.
    auto folder = [&](const std::string& name, mode_t mode, uid_t owner = ::geteuid()) {
        fs::create_directories(base / name);
        EXPECT_EQ(::chown((base / name).c_str(), owner, owner), 0);
        EXPECT_EQ(::chmod((base / name).c_str(), mode), 0);
    };
    folder("open", 0777);
    folder("team", 0770);
    folder("team/kube", 0700);
    folder("co:lon", 0700);
    // Mode 0 keeps a user other than root from looking inside, so `locked/sub` cannot be resolved.
    folder("locked", 0);
    folder("read-only", 0500);
    // A regular file. As the kubeconfig's folder it is not a folder, and as a parent it makes
    // `file/sub` fail with Not a directory.
    std::ofstream(base / "file") << "x";
    // A link to itself, which resolves only to Too many levels of symbolic links.
    fs::create_symlink(base / "loop", base / "loop");
    fs::create_symlink(base / "nowhere", base / "dangling");
    const bool root = ::geteuid() == 0;
    // This folder is sticky and writable by all but owned by another user, so the fault reported
    // is its owner, not its mode. Giving a folder to another user takes root, so it exists only
    // then.
    if (root) folder("theirs", 01777, kNobody);

    struct Case {
        const char* name;
        std::string tmpdir;
        std::string kube_folder;
        std::string temporary_fault;
        std::string kube_fault;
        // Text appended after the TMPDIR advice; it is empty when neither folder has a simple
        // mend.
        std::string mends;
        bool needs_root = false;
        // Root reads and writes any folder whatever its mode.
        bool needs_other_user = false;
    } const cases[] = {
        {"both missing", b + "/gone", b + "/no such kube", b + "/gone cannot be resolved: No such file or directory",
         b + "/no such kube cannot be resolved: No such file or directory",
         fmt::format(" The temporary folder would pass after mkdir -m 700 {0}/gone. The kubeconfig's folder would "
                     "pass after mkdir -m 700 '{0}/no such kube'.",
                     b)},
        {"open to others, a file", b + "/open", b + "/file",
         b + "/open is writable by its group and others without "
             "the sticky bit",
         b + "/file is not a folder",
         fmt::format(" The temporary folder would pass after chmod go-w {0}/open (or chmod +t {0}/open, to keep it "
                     "shared). The kubeconfig's folder would pass once {0}/file is a folder.",
                     b)},
        // The folder above the kubeconfig's is the one to mend.
        {"another user's, under a group's", b + "/theirs", b + "/team/kube", b + "/theirs belongs to user 65534",
         b + "/team is writable by its group without the sticky bit",
         fmt::format(" The temporary folder would pass once {0}/theirs belongs to you or root. The kubeconfig's "
                     "folder would pass after chmod go-w {0}/team (or chmod +t {0}/team, to keep it shared).",
                     b),
         true},
        // Nothing simple mends a name kubectl splits.
        {"missing, a list separator", b + "/gone", b + "/co:lon",
         b + "/gone cannot be resolved: No such file or directory",
         b + "/co:lon holds ':', which kubectl takes as a list separator",
         fmt::format(" The temporary folder would pass after mkdir -m 700 {}/gone.", b)},
        // mkdir is advised only where it would make the folder.
        {"a file on the way, a loop of links", b + "/file/sub", b + "/loop",
         b + "/file/sub cannot be resolved: Not a directory",
         b + "/loop cannot be resolved: Too many levels of symbolic links", ""},
        {"a link to nowhere, a missing folder above", b + "/dangling", b + "/gone/deeper",
         b + "/dangling cannot be resolved: No such file or directory",
         b + "/gone/deeper cannot be resolved: No such file or directory", ""},
        {"a folder closed to the user, one it cannot write", b + "/locked/sub", b + "/read-only/new",
         b + "/locked/sub cannot be resolved: Permission denied",
         b + "/read-only/new cannot be resolved: No such file or directory", "", false, true},
    };
    for (const auto& c : cases) {
        if ((c.needs_root && !root) || (c.needs_other_user && root)) continue;
        // The environment holds only TMPDIR, so the temporary folder comes from the case alone.
        const context::Environment env({"TMPDIR=" + c.tmpdir});
        // The path passed is the kubeconfig file, so the folder checked is its parent.
        auto refused = make_kubectl_folder(env, fs::path(c.kube_folder) / "config");
        // ASSERT stops the case before `error()` is read from a success.
        ASSERT_FALSE(refused.has_value()) << c.name << " passed";
        EXPECT_EQ(refused.error().message(),
                  fmt::format("Refusing to update the kubeconfig: kubectl would read zelk's files from a folder "
                              "where another user could replace them. The temporary folder fails ({}), and so "
                              "does the kubeconfig's folder ({}). Set TMPDIR to a folder that only you or root can "
                              "write to.{} Nothing was fetched or written.",
                              c.temporary_fault, c.kube_fault, c.mends))
            << c.name;
    }
}

}  // namespace
}  // namespace zelk::commands::kubernetes
