/*
 * Checks the SSH-key helpers. normalize_public_key reduces a key line to its type and body.
 * find_matching_local_ssh_key probes the .pub files under a home's .ssh folder against registered
 * keys. The collect functions split a list by its required flag, and select_ssh_keys is expected
 * to draw no picker when no optional key exists. Every matching case builds a fresh Home in its
 * own temporary folder, so files from one case never reach another. matched turns the found
 * pointer into its fid, or "none", so expectations compare strings.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform_access/ssh_keys_selection.hpp"
#include "test_support/run_context.hpp"
#include "test_support/temporary_folder.hpp"

namespace zelk::platform_access {
namespace {

namespace fs = std::filesystem;
using quorvan::models::NewSshKeyModel;

NewSshKeyModel key(std::string fid, std::string public_key, bool required = false) {
    NewSshKeyModel k;
    // name is derived before fid is moved from, since the move leaves fid unspecified; fid "b"
    // gives "name-b", which format_ssh_key_items shows later.
    k.name = "name-" + fid;
    k.fid = std::move(fid);
    k.public_key = std::move(public_key);
    k.required = required;
    return k;
}

// A home directory of its own with the given files under .ssh.
class Home {
  public:
    explicit Home(const std::map<std::string, std::string>& files) {
        fs::create_directories(dir_ / ".ssh");
        // Binary mode writes each byte and line ending as given; the temporary stream closes at
        // the end of the statement, so the file is complete before any lookup reads it.
        for (const auto& [name, content] : files) std::ofstream(dir_ / ".ssh" / name, std::ios::binary) << content;
    }
    ~Home() {
        std::error_code ignored;
        // Owner permissions are given back to .ssh before folder_ is destroyed after this body;
        // the error code keeps a failure from throwing out of the destructor.
        fs::permissions(dir_ / ".ssh", fs::perms::owner_all, ignored);
    }
    std::string path() const { return dir_.string(); }
    fs::path ssh() const { return dir_ / ".ssh"; }

  private:
    // folder_ is declared before dir_, so it is built first and dir_ can read its path in its
    // initializer.
    zelk_test::TemporaryFolder folder_{"zelk-home-"};
    const fs::path dir_ = folder_.path();
};

std::string matched(const SshKeyList& keys, const std::optional<std::string_view>& home) {
    // The pointer refers into keys, so its fid is copied out as the result.
    const auto* found = find_matching_local_ssh_key(keys, home);
    return found ? found->fid : "none";
}

TEST(NormalizePublicKey, TypeAndBodyOnly) {
    // Only the first two whitespace-separated fields survive, joined by one space: a lone field
    // stays alone, and whitespace-only or empty input gives "".
    const std::pair<std::string, std::string> cases[] = {
        {"ssh-ed25519 AAAA me@host", "ssh-ed25519 AAAA"},
        {"ssh-ed25519 \t  AAAA\n", "ssh-ed25519 AAAA"},
        {"  ssh-rsa AAAA one two\r\n", "ssh-rsa AAAA"},
        {"ssh-rsa\u00a0AAAA\u2003c", "ssh-rsa AAAA"},  // Unicode White_Space splits too
        {"  lonely\n", "lonely"},
        {" \t\n", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(normalize_public_key(text), expected) << text;
}

TEST(FindMatchingLocalSshKey, ProbeOrderAndSkippedFiles) {
    // k_ed and k_ed_again both normalize to "ssh-ed25519 ED", so a match must pick the earlier
    // record; k_blank normalizes to "" and is matched by a blank file.
    const SshKeyList keys = {key("k_rsa", "ssh-rsa RSA registered"), key("k_ed", "ssh-ed25519 ED"),
                             key("k_ed_again", "ssh-ed25519 ED other"), key("k_ecdsa", "ecdsa ECDSA", true),
                             key("k_blank", "  ")};
    struct Case {
        const char* id;
        std::map<std::string, std::string> files;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"comment and spacing differ", {{"id_rsa.pub", "ssh-rsa\t\tRSA  laptop\n"}}, "k_rsa"},
        {"ed25519 before rsa", {{"id_rsa.pub", "ssh-rsa RSA"}, {"id_ed25519.pub", "ssh-ed25519 ED x"}}, "k_ed"},
        {"earlier record of a key registered twice", {{"id_ed25519.pub", "ssh-ed25519 ED"}}, "k_ed"},
        {"required keys take part", {{"id_ecdsa.pub", "ecdsa ECDSA"}}, "k_ecdsa"},
        {"invalid UTF-8 skipped", {{"id_rsa.pub", "ssh-rsa RSA \xff"}, {"id_ecdsa.pub", "ecdsa ECDSA"}}, "k_ecdsa"},
        {"non-matching file passes on",
         {{"id_ed25519.pub", "ssh-ed25519 OTHER"}, {"id_dsa.pub", "ssh-rsa RSA"}},
         "k_rsa"},
        {"blank file matches a blank key", {{"id_ed25519.pub", "\n"}}, "k_blank"},
        {"private key and other names never read", {{"id_rsa", "ssh-rsa RSA"}, {"my_key.pub", "ssh-rsa RSA"}}, "none"},
        {"no files", {}, "none"},
    };
    // Each case runs with and without a trailing separator on the home path, and both must give
    // the same fid.
    for (const auto& c : cases) {
        Home home(c.files);
        EXPECT_EQ(matched(keys, home.path()), c.expected) << c.id;
        EXPECT_EQ(matched(keys, home.path() + "/"), c.expected) << c.id << " (trailing separator)";
    }
    EXPECT_EQ(matched(keys, std::nullopt), "none");
}

TEST(FindMatchingLocalSshKey, UnreadableEntriesAreSkipped) {
    const SshKeyList keys = {key("k_ed", "ssh-ed25519 ED"), key("k_rsa", "ssh-rsa RSA")};
    Home home(std::map<std::string, std::string>{{"id_rsa.pub", "ssh-rsa RSA"}});
    // With the ed25519 entry being a directory, the probe passes on to id_rsa.pub and matches
    // k_rsa.
    fs::create_directory(home.ssh() / "id_ed25519.pub");  // a directory where a file belongs
    EXPECT_EQ(matched(keys, home.path()), "k_rsa");
    if (geteuid() != 0) {  // root reads whatever the permissions say
        // Once the only readable match cannot be read either, nothing matches.
        chmod((home.ssh() / "id_rsa.pub").c_str(), 0);
        EXPECT_EQ(matched(keys, home.path()), "none");
    }
}

TEST(FindMatchingLocalSshKey, EmptyHomeIsTheWorkingDirectory) {
    const SshKeyList keys = {key("k_ed", "ssh-ed25519 ED")};
    Home home(std::map<std::string, std::string>{{"id_ed25519.pub", "ssh-ed25519 ED"}});
    // The working directory is process-wide, so it is restored before the expectation and before
    // Home removes the folder.
    const auto previous = fs::current_path();
    fs::current_path(home.path());
    // An empty string_view, unlike nullopt, is expected to mean the working directory, which here
    // holds .ssh.
    const std::string found = matched(keys, std::string_view());
    fs::current_path(previous);
    EXPECT_EQ(found, "k_ed");
}

TEST(SshKeyLists, RequiredOptionalAndItems) {
    // Required keys a and c and optional keys b and d keep list order; an item shows the name and
    // the key type, and "(unknown)" for b, whose key is only whitespace.
    const SshKeyList keys = {key("a", "ssh-ed25519 A", true), key("b", " \t"), key("c", "ssh-rsa C c@d", true),
                             key("d", "ecdsa-sha2-nistp256 D")};
    auto fid_list = [](const SshKeyRefs& refs) {
        std::vector<std::string> out;
        for (const auto* r : refs) out.push_back(r->fid);
        return out;
    };
    EXPECT_EQ(fid_list(collect_required_ssh_keys(keys)), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(fid_list(collect_optional_ssh_keys(keys)), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(format_ssh_key_items(collect_optional_ssh_keys(keys)),
              (std::vector<std::string>{"name-b (unknown)", "name-d (ecdsa-sha2-nistp256)"}));
}

TEST(SelectSshKeys, NoOptionalKeyMeansNoPicker) {
    // Nothing to offer: no picker is drawn, terminal or not.
    const SshKeyList keys = {key("a", "ssh-ed25519 A", true)};
    zelk_test::TestRun run;
    // The result is engaged but empty, both when only required keys exist and when the list is
    // empty.
    auto chosen = select_ssh_keys(run.ctx.prompts, keys);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->empty());
    auto none = select_ssh_keys(run.ctx.prompts, {});
    EXPECT_TRUE(run.prompter.asked.empty());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace zelk::platform_access
