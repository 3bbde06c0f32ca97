/*
 * Tests the kubeconfig update steps against real files in a fresh temporary folder per test:
 * finding the kubeconfig from the environment, reading it, backing it up, writing it, merging
 * fetched entries through kubectl, fetching over ssh with a silence limit, and taking kubectl's
 * lock file. The KubeconfigFiles fixture points TMPDIR at a tmp folder inside its own temporary
 * folder, so tests can check that the code leaves nothing there, and it restores TMPDIR
 * afterwards. Several tests put shell scripts named kubectl or ssh on PATH to control what the
 * code under test runs, and restore PATH before asserting. The merge tests that run the real
 * kubectl skip without /usr/bin/kubectl.
 */
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/kubernetes/kubeconfig/backup.hpp"
#include "commands/kubernetes/kubeconfig/kubectl.hpp"
#include "commands/kubernetes/kubeconfig/kubectl_folder.hpp"
#include "commands/kubernetes/kubeconfig/local_file.hpp"
#include "commands/kubernetes/kubeconfig/lock.hpp"
#include "commands/kubernetes/kubeconfig/merge_input.hpp"
#include "commands/kubernetes/kubeconfig/ssh_fetch.hpp"
#include "commands/kubernetes/kubeconfig/yaml_form.hpp"
#include "context/environment.hpp"
#include "kubeconfig_text.hpp"
#include "support/join.hpp"
#include "test_support/temporary_folder.hpp"

namespace zelk::commands::kubernetes {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, and SetUp and TearDown swap TMPDIR around it so that
// temporary files land where the tests can count them.
class KubeconfigFiles : public ::testing::Test {
  protected:
    // TMPDIR is saved before it is overridden so that TearDown can restore it, or unset it when it
    // was not set. The override is process-wide, so every later getenv in the test sees it,
    // including the one inside Environment::capture.
    void SetUp() override {
        const char* tmpdir = std::getenv("TMPDIR");
        if (tmpdir) saved_tmpdir_ = tmpdir;
        fs::create_directory(dir_ / "tmp");
        ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (saved_tmpdir_) {
            ::setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
        // ReadLocal sets the 'locked' folder's mode to zero, and without restoring the owner's
        // bits the temporary folder could not be cleared. The error_code overload keeps this from
        // throwing in the tests that never create that folder.
        std::error_code ignored;
        fs::permissions(dir_ / "locked", fs::perms::owner_all, ignored);
    }

    // The mode is set with chmod after writing, so it is exact whatever the umask is, and it also
    // applies to a file that already existed with another mode.
    static void put(const fs::path& path, const std::string& bytes, mode_t mode = 0600) {
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
    }
    // The merge as update-kubeconfig runs it, the local file read first.
    static Result<KubeConfig> merge(const fs::path& path, const KubeConfig& fetched) {
        // A read error ends the merge with that error. A missing file is a success that holds no
        // config.
        auto local = read_local_kubeconfig(path);
        if (!local) return tl::unexpected(std::move(local.error()));
        // The environment is captured here, so the TMPDIR set by the fixture or by a test decides
        // where kubectl's files go. make_kubectl_folder can refuse both places, and that refusal
        // is the error the last case of the merge test checks.
        const auto env = context::Environment::capture();
        auto folder = make_kubectl_folder(env, path);
        if (!folder) return tl::unexpected(std::move(folder.error()));
        // local holds an optional config, so the pointer is null exactly when there was no local
        // file.
        return merge_kubeconfig_with_kubectl(env, folder->path(), path, *local ? &**local : nullptr, fetched,
                                             "quorvan:dev");
    }
    // The file is read in binary mode, so bytes such as \xff compare exactly with what put wrote.
    static std::string get(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits, so a regular file written with 0600 compares equal to 0600u.
    static mode_t mode_of(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    // folder_ is declared before dir_, so it is built first. dir_'s initializer reads
    // folder_.path() and depends on that order.
    zelk_test::TemporaryFolder folder_{"kubeconfig-files-"};
    const fs::path dir_ = folder_.path();
    // This is empty when TMPDIR was unset at SetUp, and TearDown then unsets it again.
    std::optional<std::string> saved_tmpdir_;
};

// Each case builds an environment from only the variables given, with nullptr meaning the variable
// is unset. The first entry of KUBECONFIG is used even when it is empty: "/a/one:/b/two" gives
// "/a/one" and ":/b/two" gives "". '~' is not expanded. Without KUBECONFIG the result is
// HOME/.kube/config. A KUBECONFIG holding a raw high byte is passed over as if it were unset.
TEST_F(KubeconfigFiles, Locate) {
    struct Case {
        const char* kubeconfig;
        const char* home;
        std::optional<std::string> expected;
    } const cases[] = {
        {"/a/one:/b/two", "/home/u", "/a/one"},
        {"/a/one", nullptr, "/a/one"},
        {"", "/home/u", ""},
        {":/b/two", "/home/u", ""},
        {"~/k.yaml", "/home/u", "~/k.yaml"},
        {nullptr, "/home/u", "/home/u/.kube/config"},
        {"\xff/x", "/home/u", "/home/u/.kube/config"},
        {nullptr, nullptr, std::nullopt},
        {"\xff/x", "\xfe", std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<std::string> entries;
        if (c.kubeconfig) entries.push_back(std::string("KUBECONFIG=") + c.kubeconfig);
        if (c.home) entries.push_back(std::string("HOME=") + c.home);
        auto path = locate_kubeconfig(context::Environment(std::move(entries)));
        if (c.expected) {
            ASSERT_TRUE(path.has_value()) << path.error().message();
            EXPECT_EQ(path->string(), *c.expected);
        } else {
            // When neither variable gives a path, the error names HOME, even in the case where
            // KUBECONFIG was set.
            ASSERT_FALSE(path.has_value());
            EXPECT_EQ(path.error().message(), "HOME environment variable not set");
        }
    }
}

// read_local_kubeconfig has three outcomes: a success holding nothing when the file cannot be
// seen, a success holding the parsed config, and an error for a file that is there but cannot be
// read or parsed.
TEST_F(KubeconfigFiles, ReadLocal) {
    auto absent = read_local_kubeconfig(dir_ / "missing");
    ASSERT_TRUE(absent.has_value());
    EXPECT_FALSE(absent->has_value());

    // A folder with mode 0 makes the file inside it unreachable. That reads as absent, not as an
    // error.
    fs::create_directory(dir_ / "locked");
    put(dir_ / "locked" / "config", "kind: Config\n");
    ::chmod((dir_ / "locked").c_str(), 0);
    // root bypasses permission bits and would read the file anyway, so the check runs only for
    // other users.
    if (::geteuid() != 0) {
        auto hidden = read_local_kubeconfig(dir_ / "locked" / "config");
        ASSERT_TRUE(hidden.has_value());
        EXPECT_FALSE(hidden->has_value());
    }

    put(dir_ / "good", "kind: Config\ncurrent-context: a\n");
    auto good = read_local_kubeconfig(dir_ / "good");
    ASSERT_TRUE(good.has_value() && good->has_value());
    EXPECT_EQ((*good)->current_context, "a");

    // Bytes that are not readable as text fail at reading. A syntax error, or a second document,
    // fails at parsing.
    struct Case {
        const char* bytes;
        const char* message;
    } const failures[] = {
        {"kind: \xff\xfe\n", "Failed to read local kubeconfig"},
        {"kind: [\n", "Failed to parse local kubeconfig"},
        {"a: 1\n---\nb: 2\n", "Failed to parse local kubeconfig"},
    };
    for (const auto& c : failures) {
        put(dir_ / "bad", c.bytes);
        auto bad = read_local_kubeconfig(dir_ / "bad");
        ASSERT_FALSE(bad.has_value());
        EXPECT_EQ(bad.error().message(), c.message);
    }
    // A directory is not missing but cannot be read as a file, so it gives the read error rather
    // than absent.
    auto directory = read_local_kubeconfig(dir_);
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error().message(), "Failed to read local kubeconfig");
}

// A backup is a byte-for-byte copy named with '.backup.' and the stamp in local time. It keeps
// only the owner's permission bits. When that name is taken, the numbers .1, .2 and so on are
// appended.
TEST_F(KubeconfigFiles, BackupCopiesBytesUnderADatedNamePrivateToTheOwner) {
    put(dir_ / "config", "original\xff bytes", 0640);
    // mktime reads these fields as local time, with tm_year counting years since 1900 and tm_mon
    // counting from zero. tm_isdst of -1 lets mktime settle daylight saving itself, so the backup
    // name, formatted from the same local time, shows the fields as they are set here.
    std::tm when{};
    when.tm_year = 125;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 9;
    when.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&when);

    auto backup = backup_kubeconfig(dir_ / "config", stamp);
    ASSERT_TRUE(backup.has_value()) << backup.error().message();
    EXPECT_EQ(*backup, dir_ / "config.backup.20250305_140709");
    EXPECT_EQ(get(*backup), "original\xff bytes");
    // The source's 0640 loses the group's read bit and leaves 0600.
    EXPECT_EQ(mode_of(*backup), 0600u);

    // The owner's bits are kept.
    put(dir_ / "owner", "x", 0744);
    backup = backup_kubeconfig(dir_ / "owner", stamp);
    ASSERT_TRUE(backup.has_value());
    // 0744 becomes 0700: the owner's rwx bits stay and the group and other read bits go.
    EXPECT_EQ(mode_of(*backup), 0700u);

    // Later backups of the same second never replace an earlier one, nor
    // anything else that holds the next name (a link included).
    put(dir_ / "config", "changed", 0600);
    backup = backup_kubeconfig(dir_ / "config", stamp);
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(*backup, dir_ / "config.backup.20250305_140709.1");
    EXPECT_EQ(get(*backup), "changed");
    EXPECT_EQ(mode_of(*backup), 0600u);
    // A symlink at the .2 name counts as taken even though it points at a real file, so the next
    // backup goes to .3 and the link's target is left alone.
    fs::create_symlink("config", dir_ / "config.backup.20250305_140709.2");
    put(dir_ / "config", "third", 0600);
    backup = backup_kubeconfig(dir_ / "config", stamp);
    ASSERT_TRUE(backup.has_value());
    EXPECT_EQ(*backup, dir_ / "config.backup.20250305_140709.3");
    EXPECT_EQ(get(dir_ / "config.backup.20250305_140709"), "original\xff bytes");
    EXPECT_EQ(get(dir_ / "config.backup.20250305_140709.1"), "changed");
    EXPECT_EQ(get(dir_ / "config"), "third");

    // A missing source fails without claiming any backup name, which the entry count below
    // confirms.
    auto missing = backup_kubeconfig(dir_ / "nothing", stamp);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "Failed to create backup");
    // tmp, config, owner, its backup and the four backup names of config
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 8);
}

// write_kubeconfig writes the config's YAML and returns the text it wrote. It creates missing
// parent folders, replaces the file whole, leaves it with only the owner's bits, and leaves no
// temporary names behind.
TEST_F(KubeconfigFiles, WriteReplacesWholeFilesPrivateToTheOwner) {
    KubeConfig config;
    config.kind = "Config";
    config.current_context = "quorvan:dev";
    // The expected text comes from the same serializer, so this test checks placement, replacement
    // and modes rather than formatting.
    const std::string text = *kubeconfig_to_yaml(config);

    // New file, missing directories created, private.
    const fs::path fresh = dir_ / "a" / "b" / "config";
    const auto written = write_kubeconfig(fresh, config);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(get(fresh), text);
    EXPECT_EQ(*written, text);
    EXPECT_EQ(mode_of(fresh), 0600u);

    // An existing, longer file ends with exactly the text, keeps its owner's
    // bits and loses group and other access.
    const std::pair<mode_t, mode_t> modes[] = {{0644, 0600}, {0640, 0600}, {0600, 0600}, {0755, 0700}, {0400, 0400}};
    for (const auto& [before, after] : modes) {
        // 10000 bytes is longer than the new text, so a file that was only overwritten in place
        // would keep a tail that the comparison would catch.
        put(dir_ / "existing", std::string(10000, 'x'), before);
        ASSERT_TRUE(write_kubeconfig(dir_ / "existing", config).has_value()) << std::oct << before;
        EXPECT_EQ(get(dir_ / "existing"), text);
        EXPECT_EQ(mode_of(dir_ / "existing"), after) << std::oct << before;
    }

    // A link stays a link; the file it names is replaced and made private.
    put(dir_ / "target", "old", 0664);
    fs::create_symlink("target", dir_ / "link");
    ASSERT_TRUE(write_kubeconfig(dir_ / "link", config).has_value());
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    EXPECT_EQ(get(dir_ / "target"), text);
    EXPECT_EQ(mode_of(dir_ / "target"), 0600u);

    // No temporary file is left beside them.
    for (const auto& entry : fs::recursive_directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".zelk-"), std::string::npos) << entry.path();

    // An empty path cannot be written and gives the general write error.
    auto empty = write_kubeconfig("", config);
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().message(), "Failed to write kubeconfig");

    put(dir_ / "file", "x");
    // A regular file where a folder is needed makes creating the folder fail, with a message of
    // its own.
    auto under_file = write_kubeconfig(dir_ / "file" / "config", config);
    ASSERT_FALSE(under_file.has_value());
    EXPECT_EQ(under_file.error().message(), "Failed to create kubeconfig directory");
}

// The merge through the real kubectl, which works without a cluster.
TEST_F(KubeconfigFiles, MergePutsFetchedEntriesInFrontOfLocalOnes) {
    // The test needs an executable at /usr/bin/kubectl. It skips without one, except when CI is
    // exactly "true", where it fails instead.
    if (::access("/usr/bin/kubectl", X_OK) != 0) {
        // Under CI every test runs: a machine without kubectl fails here.
        const char* ci = std::getenv("CI");
        if (ci && std::string_view(ci) == "true") FAIL() << "no kubectl under CI";
        GTEST_SKIP() << "no kubectl";
    }
    // The local file has its own context and user, plus a cluster under the fetched cluster's name
    // with an old server. The fetched entry must take over that name.
    put(dir_ / "config",
        "apiVersion: v1\nkind: Config\ncurrent-context: mine\n"
        "clusters:\n"
        "- name: mine\n  cluster: {server: 'https://mine:6443'}\n"
        "- name: quorvan:dev\n  cluster: {server: 'https://old:6443'}\n"
        "contexts:\n- name: mine\n  context: {cluster: mine, user: me}\n"
        "users:\n- name: me\n  user: {token: local}\n");
    auto fetched = parse_kubeconfig(
        "apiVersion: v1\nkind: Config\ncurrent-context: quorvan:dev\n"
        "clusters:\n- name: quorvan:dev\n  cluster: {server: 'https://203.0.113.7:6443'}\n"
        "contexts:\n- name: quorvan:dev\n  context: {cluster: quorvan:dev, user: quorvan:dev}\n"
        "users:\n- name: quorvan:dev\n  user: {token: fetched}\n");
    ASSERT_TRUE(fetched.has_value());

    // On failure the whole error chain is printed, because the underlying reasons sit below the
    // top message.
    auto merged = merge(dir_ / "config", *fetched);
    ASSERT_TRUE(merged.has_value()) << merged.error().message() << " / "
                                    << quorvan::support::join(merged.error().chain(), " / ");
    EXPECT_EQ(merged->current_context, "quorvan:dev");
    // There are two clusters, not three: the fetched cluster replaces the local one of the same
    // name, and the loop confirms that the fetched server won.
    ASSERT_EQ(merged->clusters.size(), 2u);
    for (const auto& cluster : merged->clusters) {
        if (cluster.name == "quorvan:dev") {
            EXPECT_EQ(cluster.cluster.server, "https://203.0.113.7:6443");
        }
    }
    EXPECT_EQ(merged->users.size(), 2u);
    // Every temporary file the merge put in TMPDIR has been removed.
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));

    // Without a local file only the fetched entries come back.
    auto alone = merge(dir_ / "none", *fetched);
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(alone->clusters.size(), 1u);

    // A name that can be guessed in advance is neither used nor in the way.
    const fs::path squatter = dir_ / "tmp" / fmt::format("zelk-kubeconfig-{}.yaml", ::getpid());
    put(squatter, "foreign");
    auto beside = merge(dir_ / "config", *fetched);
    ASSERT_TRUE(beside.has_value()) << beside.error().message();
    EXPECT_EQ(get(squatter), "foreign");
    fs::remove(squatter);
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));

    // A temporary directory that is not there is passed over for the
    // kubeconfig's own folder, which keeps nothing afterwards.
    ::setenv("TMPDIR", (dir_ / "gone").c_str(), 1);
    // TMPDIR now names a folder that does not exist. The merge falls back to the kubeconfig's
    // folder, and the unchanged entry count shows that it left nothing there.
    const auto before = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    auto fallen_back = merge(dir_ / "config", *fetched);
    ASSERT_TRUE(fallen_back.has_value()) << fallen_back.error().message();
    EXPECT_EQ(fallen_back->clusters.size(), 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), before);

    // With neither, both are named, with the reasons.
    auto refused = merge(dir_ / "absent" / "config", *fetched);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              fmt::format("Refusing to update the kubeconfig: kubectl would read zelk's files from a folder where "
                          "another user could replace them. The temporary folder fails ({}/gone cannot be resolved: "
                          "No such file or directory), and so does the kubeconfig's folder ({}/absent cannot be "
                          "resolved: No such file or directory). Set TMPDIR to a folder that only you or root can "
                          "write to. The temporary folder would pass after mkdir -m 700 {}/gone. The kubeconfig's "
                          "folder would pass after mkdir -m 700 {}/absent. Nothing was fetched or written.",
                          dir_.string(), dir_.string(), dir_.string(), dir_.string()));
}

// What kubectl reads as current while it merges is a context no file
// defines, whatever the local file made current: kubectl then selects no
// context and runs no credential program.
TEST(KubeconfigMergeInput, TheCurrentContextSelectsNothing) {
    // fetched_for_merge returns the fetched config unchanged except for its current context. It
    // sets that to a name no context in either file uses: the base name, or the base with -1, -2
    // and so on when the name is taken. In the last case the fetched file holds the base name and
    // the local file holds -1, so the result is -2.
    const std::string fetched_text =
        "current-context: quorvan:dev\n"
        "clusters:\n- name: quorvan:dev\n  cluster: {server: 'https://203.0.113.7:6443'}\n"
        "users:\n- name: quorvan:dev\n  user: {token: fetched}\n"
        "contexts:\n- name: quorvan:dev\n  context: {cluster: quorvan:dev, user: quorvan:dev}\n";
    auto context_named = [](const std::string& name) {
        return "- name: " + name + "\n  context: {cluster: a, user: b}\n";
    };
    struct Case {
        const char* name;
        std::optional<std::string> local;
        std::string fetched_extra_contexts;
        std::string current;
    } const cases[] = {
        {"no local file", std::nullopt, "", "zelk-merge-selects-nothing"},
        {"the user's own context", "current-context: mine\ncontexts:\n- name: mine\n  context: {cluster: a, user: b}\n",
         "", "zelk-merge-selects-nothing"},
        {"a current context defined nowhere", "current-context: gone\n", "", "zelk-merge-selects-nothing"},
        {"the cluster's context", "current-context: quorvan:dev\n", "", "zelk-merge-selects-nothing"},
        {"a context on the cluster's server",
         "current-context: mine\ncontexts:\n- name: mine\n  context: {cluster: quorvan:dev, user: b}\n", "",
         "zelk-merge-selects-nothing"},
        {"a context with the cluster's user",
         "current-context: mine\ncontexts:\n- name: mine\n  context: {cluster: a, user: quorvan:dev}\n", "",
         "zelk-merge-selects-nothing"},
        {"the name taken locally", "contexts:\n" + context_named("zelk-merge-selects-nothing"), "",
         "zelk-merge-selects-nothing-1"},
        {"the name taken by the cluster", std::nullopt, context_named("zelk-merge-selects-nothing"),
         "zelk-merge-selects-nothing-1"},
        {"the names taken in both", "contexts:\n" + context_named("zelk-merge-selects-nothing-1"),
         context_named("zelk-merge-selects-nothing"), "zelk-merge-selects-nothing-2"},
    };
    for (const auto& c : cases) {
        auto fetched = parse_kubeconfig(fetched_text + c.fetched_extra_contexts);
        ASSERT_TRUE(fetched.has_value()) << c.name;
        std::optional<KubeConfig> local;
        if (c.local) local = read(*c.local);
        // A null pointer stands for no local file, which the first and the eighth case use.
        KubeConfig handed = fetched_for_merge(*fetched, local ? &*local : nullptr);
        EXPECT_EQ(handed.current_context, c.current) << c.name;
        // The fetched current context is put back before the whole configs are compared, which
        // checks that nothing else was changed.
        handed.current_context = fetched->current_context;
        EXPECT_EQ(handed, *fetched) << c.name;
    }
}

// kubectl splits KUBECONFIG at ':': the files reach it as links, and paths
// relative to the local file still resolve beside it.
TEST_F(KubeconfigFiles, MergeTakesPathsWithTheListSeparator) {
    // This test skips without kubectl, even under CI.
    if (::access("/usr/bin/kubectl", X_OK) != 0) GTEST_SKIP() << "no kubectl";
    // The home folder and TMPDIR both contain ':', the character kubectl uses to split KUBECONFIG.
    const fs::path home = dir_ / "home:1" / ".kube";
    fs::create_directories(home);
    fs::create_directory(dir_ / "t:mp");
    ::setenv("TMPDIR", (dir_ / "t:mp").c_str(), 1);
    put(home / "ca.crt", "LOCAL-CA");
    auto local_text = [](const std::string& ca) {
        return "apiVersion: v1\nkind: Config\ncurrent-context: mine\n"
               "clusters:\n- name: mine\n  cluster: {server: 'https://mine:6443', certificate-authority: '" +
               ca +
               "'}\n"
               "contexts:\n- name: mine\n  context: {cluster: mine, user: me}\n"
               "users:\n- name: me\n  user: {token: local}\n";
    };
    auto fetched = parse_kubeconfig(
        "clusters:\n- name: quorvan:dev\n  cluster: {server: 'https://203.0.113.7:6443'}\n"
        "contexts:\n- name: quorvan:dev\n  context: {cluster: quorvan:dev, user: quorvan:dev}\n"
        "users:\n- name: quorvan:dev\n  user: {token: fetched}\n");
    ASSERT_TRUE(fetched.has_value());

    // A file name with ':' is reached through a link to the file itself,
    // where only absolute paths still resolve.
    const std::pair<const char*, std::string> cases[] = {{"config", "ca.crt"}, {"con:fig", (home / "ca.crt")}};
    for (const auto& [name, ca] : cases) {
        put(home / name, local_text(ca));
        auto merged = merge(home / name, *fetched);
        ASSERT_TRUE(merged.has_value()) << name << ": " << merged.error().message() << " / "
                                        << quorvan::support::join(merged.error().chain(), " / ");
        EXPECT_EQ(merged->clusters.size(), 2u) << name;
        EXPECT_EQ(merged->users.size(), 2u) << name;
        for (const auto& cluster : merged->clusters) {
            if (cluster.name == "mine") {
                // The certificate file's content shows up as inline data, which proves the path
                // was resolved against the right folder and the file was read.
                EXPECT_EQ(cluster.cluster.certificate_authority_data, "TE9DQUwtQ0E=") << name;  // LOCAL-CA
            }
        }
        EXPECT_TRUE(fs::is_empty(dir_ / "t:mp")) << name;
        // The links went to /tmp, TMPDIR being unusable for them, and are gone.
        const std::string links = fmt::format("zelk-kubeconfig-{}-", ::getpid());
        for (const auto& entry : fs::directory_iterator("/tmp"))
            EXPECT_NE(entry.path().filename().string().rfind(links, 0), 0u) << entry.path();
    }
}

// This script prints only the first file of KUBECONFIG, so the local file's entries are lost. The
// merge checks its result against the local entries and fails instead of returning the shortened
// config.
TEST_F(KubeconfigFiles, MergeFailsWhenKubectlLosesEntries) {
    // A kubectl that reads only the first file of the list.
    fs::create_directory(dir_ / "bin");
    // ${KUBECONFIG%%:*} removes the longest suffix that starts at ':', which leaves only the first
    // path.
    put(dir_ / "bin" / "kubectl", "#!/bin/sh\nexec /bin/cat \"${KUBECONFIG%%:*}\"\n", 0755);
    const KubeConfig fetched = read("clusters:\n- name: quorvan:dev\n  cluster: {server: t}\n");
    const char* saved_path = std::getenv("PATH");
    const std::string saved = saved_path ? saved_path : "";
    ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    put(dir_ / "config", "clusters:\n- name: mine\n  cluster: {server: s}\n");
    auto merged = merge(dir_ / "config", fetched);
    ::setenv("PATH", saved.c_str(), 1);
    ASSERT_FALSE(merged.has_value());
    EXPECT_EQ(merged.error().message(),
              "kubectl's merge lost the cluster \"mine\" of the local kubeconfig; the kubeconfig was left unchanged");
    // The failed merge still removes its temporary files.
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

TEST_F(KubeconfigFiles, FetchThatSendsNothingIsEndedAfterTheSilenceLimit) {
    // An ssh that writes its pid, then (after some output, or none) hangs.
    // A fetch that keeps sending within the limit is waited for. The limit
    // is wide against the shell's start and the pauses between its lines,
    // so a busy machine does not turn a slow start or a pause into silence;
    // the cases' fetches run at once, so that the test waits out the limit
    // once rather than once a case.
    struct Case {
        const char* name;
        const char* script_body;
        std::string error;
    };
    // The message names the host and the limit in milliseconds, the same 2500 that each fetch is
    // given.
    const std::string ended =
        "Failed to fetch kubeconfig via SSH: the fetch from ubuntu@203.0.113.7 sent nothing for 2500 ms and was ended";
    // The last case prints eight lines half a second apart, about four seconds in all and longer
    // than the 2500 ms limit. No single gap comes near the limit, so the fetch succeeds.
    const Case cases[] = {
        {"silent from the start", "exec sleep 30", ended},
        {"silent after a first line", "echo 'clusters:'; exec sleep 30", ended},
        {"silent on standard error too", "echo 'Warning: added host' >&2; exec sleep 30", ended},
        {"slow but never silent that long",
         "for i in 1 2 3 4 5 6 7 8; do echo \"# $i\"; sleep 0.5; done; echo 'clusters: []'", ""},
    };
    // One ssh for every case: a fetch's environment names its case's script
    // and the file for its pid.
    fs::create_directory(dir_ / "bin");
    // The script writes its own pid to FETCH_PID and then evals FETCH_SCRIPT. In the hanging cases
    // 'exec sleep' replaces the shell under the same pid, so the pid recorded is the process that
    // must be ended.
    put(dir_ / "bin" / "ssh", "#!/bin/sh\necho $$ > \"$FETCH_PID\"\neval \"$FETCH_SCRIPT\"\n", 0755);
    const char* saved_path = std::getenv("PATH");
    const std::string saved = saved_path ? saved_path : "";
    ::setenv("PATH", fmt::format("{}:{}", (dir_ / "bin").string(), saved).c_str(), 1);
    const auto pid_file = [&](std::size_t i) { return dir_ / fmt::format("pid-{}", i); };
    struct Outcome {
        std::string error;
        std::chrono::steady_clock::duration took{};
    };
    // Each outcome is written only by its own thread and read only after every thread has been
    // joined.
    std::vector<Outcome> outcomes(std::size(cases));
    std::vector<std::thread> fetches;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The case's two variables come first, followed by the captured process environment, which
        // already holds the PATH that leads to the scripted ssh.
        std::vector<std::string> entries{fmt::format("FETCH_SCRIPT={}", cases[i].script_body),
                                         fmt::format("FETCH_PID={}", pid_file(i).string())};
        const auto ours = context::Environment::capture().entries();
        entries.insert(entries.end(), ours.begin(), ours.end());
        // Each thread captures its own outcome by reference and its own environment by move, so
        // the threads share nothing they write.
        fetches.emplace_back([&outcome = outcomes[i], env = context::Environment(std::move(entries))] {
            const auto start = std::chrono::steady_clock::now();
            auto fetched = fetch_remote_kubeconfig(env, "203.0.113.7", std::nullopt, std::chrono::milliseconds(2500));
            outcome.error = fetched.has_value() ? "" : fetched.error().message();
            outcome.took = std::chrono::steady_clock::now() - start;
        });
    }
    for (auto& fetch : fetches) fetch.join();
    ::setenv("PATH", saved.c_str(), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The 60 s bound only checks that each fetch returned; the error text is what tells an
        // ended fetch from a completed one.
        EXPECT_LT(outcomes[i].took, std::chrono::seconds(60)) << c.name;
        EXPECT_EQ(outcomes[i].error, c.error) << c.name;
        // Killed and reaped: not even a zombie of ours is left.
        const pid_t pid = std::stoi(get(pid_file(i)));
        EXPECT_EQ(::kill(pid, 0), -1) << c.name;
        EXPECT_EQ(errno, ESRCH) << c.name;
    }
}

// lock_kubeconfig creates the kubeconfig's name with '.lock' appended, creating missing folders as
// needed. A second lock taken while the first is held fails and names the lock file. The lock file
// is removed when the handle leaves scope.
TEST_F(KubeconfigFiles, LockIsKubectlsLockFile) {
    const fs::path config = dir_ / "new" / "config";
    {
        auto lock = lock_kubeconfig(config);
        ASSERT_TRUE(lock.has_value()) << lock.error().message();
        EXPECT_EQ(lock->path(), dir_ / "new" / "config.lock");
        EXPECT_TRUE(fs::exists(dir_ / "new" / "config.lock"));

        auto held = lock_kubeconfig(config);
        ASSERT_FALSE(held.has_value());
        EXPECT_EQ(held.error().message(),
                  fmt::format("The kubeconfig is locked: {}/new/config.lock exists, so kubectl or another zelk is "
                              "changing it. Try again when it is done, or remove the lock file if no such process is "
                              "running.",
                              dir_.string()));
    }
    // Leaving the scope removed the lock, and taking the lock never created the kubeconfig itself.
    EXPECT_FALSE(fs::exists(dir_ / "new" / "config.lock"));
    EXPECT_FALSE(fs::exists(dir_ / "new" / "config"));

    // An empty name fails with the general write error.
    auto nameless = lock_kubeconfig("");
    ASSERT_FALSE(nameless.has_value());
    EXPECT_EQ(nameless.error().message(), "Failed to write kubeconfig");
}

// kubectl adds ".lock" to the whole name. With an extension that is another
// file than the one replacing the extension gives, and that one is the lock
// kubectl takes on a kubeconfig named without the extension.
TEST_F(KubeconfigFiles, LockOfAKubeconfigWithAnExtensionKeepsTheExtension) {
    const fs::path config = dir_ / "kubeconfig.yaml";
    // A lock made by replacing the extension, kubeconfig.lock, is not in the way of this file's
    // lock.
    put(dir_ / "kubeconfig.lock", "");
    {
        auto lock = lock_kubeconfig(config);
        ASSERT_TRUE(lock.has_value()) << lock.error().message();
        EXPECT_EQ(lock->path(), dir_ / "kubeconfig.yaml.lock");
    }
    // Any file at the full lock name counts as a held lock, even with no process holding it.
    put(dir_ / "kubeconfig.yaml.lock", "");
    auto held = lock_kubeconfig(config);
    ASSERT_FALSE(held.has_value());
    EXPECT_NE(held.error().message().find("kubeconfig.yaml.lock exists"), std::string::npos) << held.error().message();
}

}  // namespace
}  // namespace zelk::commands::kubernetes
