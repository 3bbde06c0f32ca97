/*
 * Tests how a fetched kubeconfig is renamed. It covers how a server URL takes a new host, which
 * cluster names are refused before anything is fetched and how the refusal shows them, and how
 * every entry takes the one context name `quorvan:` plus the cluster name while other fields stay.
 * It also checks when a local kubeconfig's entries of that name conflict with the fetched ones,
 * and how `format_kubeconfig_changes` sums up the difference.
 */
#include <cstddef>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/kubernetes/kubeconfig/rename.hpp"
#include "commands/kubernetes/kubeconfig/yaml_form.hpp"
#include "kubeconfig_text.hpp"

namespace zelk::commands::kubernetes {
namespace {

// Only the host is replaced; a server with no scheme, and an empty one, come back as they were. A
// bracketed IPv6 host is replaced whole, and a host passed in brackets is written as passed.
TEST(KubeconfigRename, ServerRewrite) {
    struct Case {
        const char* server;
        const char* host;
        const char* expected;
    } const cases[] = {
        {"https://10.0.0.5:6443", "203.0.113.7", "https://203.0.113.7:6443"},
        {"https://127.0.0.1:6443/base", "203.0.113.7", "https://203.0.113.7:6443/base"},
        {"https://10.0.0.5/base", "203.0.113.7", "https://203.0.113.7"},
        {"10.0.0.5:6443", "203.0.113.7", "10.0.0.5:6443"},
        {"https://[fd00::1]:6443", "h", "https://h:6443"},
        {"https://[fd00::1]:6443/p", "[2001:db8::7]", "https://[2001:db8::7]:6443/p"},
        {"https://[fd00::1]", "h", "https://h"},
        {"", "h", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(rewrite_server(c.server, c.host), c.expected) << c.server;

    EXPECT_EQ(url_host("2001:db8::7"), "[2001:db8::7]");
    EXPECT_EQ(url_host("[2001:db8::7]"), "[2001:db8::7]");
    EXPECT_EQ(url_host("203.0.113.7"), "203.0.113.7");
    // Renaming puts the bare IPv6 host through the bracketing, so the written server holds it in
    // brackets before the port.
    const KubeConfig renamed = rename_kubeconfig_entries(
        read("clusters:\n- name: k\n  cluster: {server: 'https://[fd00::1]:6443'}\n"), "dev", "2001:db8::7");
    EXPECT_EQ(renamed.clusters[0].cluster.server, "https://[2001:db8::7]:6443");
}

TEST(KubeconfigRename, NamesThatCannotBecomeKubeconfigNames) {
    using namespace std::string_literals;
    // Shown in the refusal as the terminal shows them.
    struct Case {
        // A std::string, so the NUL in the first name is kept; the `s` suffix carries it past the
        // point where a C string would end.
        std::string name;
        const char* shown;
    } const refused[] = {
        {"evil-a\0b"s, "evil-a\\x00b"}, {"a\tb", "a\\x09b"},       {"a\rb", "a\\x0db"},       {"a\x7f", "a\\x7f"},
        {"a\u0085b", "a\\u0085b"},      {"a\u200bb", "a\\u200bb"}, {"a\u202eb", "a\\u202eb"},
    };
    for (const auto& c : refused) {
        auto result = refuse_unnameable_cluster(c.name);
        ASSERT_FALSE(result) << c.shown;
        EXPECT_EQ(result.error().message(),
                  "The cluster name '"s + c.shown +
                      "' holds a control or invisible character (shown escaped), which a kubeconfig name cannot "
                      "carry. Nothing was fetched or written.");
    }
    // None of these holds a control or invisible character, so each passes, including the literal
    // backslash text that only looks like an escape.
    for (const char* name : {"research-k8s", "../-x dev:1", "a\\x00b", "gr\u00fc\u00dfe \u540d"}) {
        EXPECT_TRUE(refuse_unnameable_cluster(name)) << name;
    }
}

// A context name is one argument to kubectl: Linux takes none longer than
// 131071 bytes. However long the name, the refusal shows 64 KiB of it.
TEST(KubeconfigRename, NamesTooLongForOneArgumentToKubectl) {
    // `quorvan:` takes 8 bytes, so this 131063-byte name gives a context name of exactly 131071
    // bytes, the longest accepted.
    const std::string longest(131071 - std::string("quorvan:").size(), 'n');
    EXPECT_TRUE(refuse_unnameable_cluster(longest));
    // context_bytes is the name's size plus 8: one byte over the longest gives 131072, and 8 MiB
    // gives 8388616.
    struct Case {
        std::string name;
        std::size_t context_bytes;
    } const refused[] = {{longest + "n", 131072}, {std::string(8u << 20, 'n'), (8u << 20) + 8}};
    for (const auto& c : refused) {
        const auto result = refuse_unnameable_cluster(c.name);
        ASSERT_FALSE(result) << c.context_bytes;
        // Each refusal shows the first 65536 bytes of the name and counts the rest, so an 8 MiB
        // name still yields a message of about 64 KiB.
        EXPECT_EQ(result.error().message(),
                  fmt::format("The cluster name '{}'... ({} more bytes) is too long to name a kubeconfig context: the "
                              "context name would take {} bytes, more than the 131071 that one argument to kubectl "
                              "can hold. Nothing was fetched or written.",
                              std::string(65536, 'n'), c.name.size() - 65536, c.context_bytes));
    }
    // A long name that holds a control character too is refused as briefly.
    const auto hidden = refuse_unnameable_cluster(std::string(8u << 20, '\x7f'));
    ASSERT_FALSE(hidden);
    // Each `\x7f` shows as four bytes, so 8 MiB of them is 32 MiB when shown. The message must
    // stay under 66 KiB and count 32 MiB less 65536 bytes as left out.
    EXPECT_LT(hidden.error().message().size(), std::size_t{66} << 10);
    EXPECT_NE(hidden.error().message().find("\\x7f'... (" + std::to_string((32u << 20) - 65536) + " more bytes) holds"),
              std::string::npos);
}

TEST(KubeconfigRename, EveryEntryTakesTheContextNameAndNothingElseChanges) {
    const KubeConfig fetched = read(
        "apiVersion: v1\nkind: Config\n"
        "clusters:\n"
        "- name: kubernetes\n  cluster: {server: 'https://10.0.0.5:6443', certificate-authority-data: CA, x: 1}\n"
        "- name: second\n  cluster: {server: 'https://10.0.0.6/p'}\n"
        "contexts:\n- name: admin@kubernetes\n  context: {cluster: kubernetes, user: admin, namespace: ns, y: 2}\n"
        "users:\n- name: admin\n  user: {token: secret}\n"
        "current-context: admin@kubernetes\npreferences: {}\n");
    // Both clusters, the context and the user all take `quorvan:dev team:1`; its space and colon
    // pass through.
    const KubeConfig renamed = rename_kubeconfig_entries(fetched, "dev team:1", "203.0.113.7");
    const std::string name = "quorvan:dev team:1";

    // Starting from a copy of the input means that every field not set below, such as CA data,
    // unknown keys, the namespace and preferences, must come through unchanged.
    KubeConfig expected = fetched;
    expected.clusters[0].name = name;
    expected.clusters[0].cluster.server = "https://203.0.113.7:6443";
    expected.clusters[1].name = name;
    // This server had no port, so only the scheme and the new host are written and its path `/p`
    // is not kept.
    expected.clusters[1].cluster.server = "https://203.0.113.7";
    expected.contexts[0].name = name;
    expected.contexts[0].context.cluster = name;
    expected.contexts[0].context.user = name;
    expected.users[0].name = name;
    expected.current_context = name;
    EXPECT_EQ(renamed, expected);

    KubeConfig empty_expected;
    empty_expected.current_context = "quorvan:x";
    // An empty document gains no entries but still names `quorvan:x` as its current context.
    EXPECT_EQ(rename_kubeconfig_entries(KubeConfig{}, "x", "h"), empty_expected);
}

// The `quorvan:dev` cluster sits second, behind an unrelated one, so entries must be found by name
// rather than by position.
const char* const kLocal =
    "clusters:\n"
    "- name: other\n  cluster: {server: 'https://other:6443'}\n"
    "- name: quorvan:dev\n  cluster: {server: 'https://old:6443', certificate-authority-data: CA}\n"
    "contexts:\n- name: quorvan:dev\n  context: {cluster: quorvan:dev, user: quorvan:dev}\n"
    "users:\n- name: quorvan:dev\n  user: {token: t}\n";

TEST(KubeconfigRename, ConflictsAndTheirSummary) {
    const KubeConfig local = read(kLocal);
    const std::string name = "quorvan:dev";

    // The same entries: no conflict.
    EXPECT_FALSE(find_conflicting_kubeconfig_entries(&local, local, name));
    // No local file, or no local cluster of that name: no conflict.
    EXPECT_FALSE(find_conflicting_kubeconfig_entries(nullptr, local, name));
    // This document has a context and a user named `quorvan:dev` but no such cluster. On either
    // side it yields no conflict, because a conflict needs the cluster on both sides.
    const KubeConfig no_cluster = read(
        "contexts:\n- name: quorvan:dev\n  context: {cluster: a, user: b}\nusers:\n- name: quorvan:dev\n  user: {}\n");
    EXPECT_FALSE(find_conflicting_kubeconfig_entries(&no_cluster, local, name));
    EXPECT_FALSE(find_conflicting_kubeconfig_entries(&local, no_cluster, name));

    // Only the server differs.
    KubeConfig fresh = local;
    // Index 1 is the `quorvan:dev` cluster.
    fresh.clusters[1].cluster.server = "https://new:6443";
    auto conflict = find_conflicting_kubeconfig_entries(&local, fresh, name);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->old_side.cluster->cluster.server, "https://old:6443");
    EXPECT_EQ(format_kubeconfig_changes(conflict->old_side, conflict->new_side),
              "  Old cluster server: https://old:6443\n  New cluster server: https://new:6443\n"
              "  Context entries will be updated\n  User credentials will be updated\n");

    // The fetched document has no context and no user: still a conflict,
    // and the summary says that kubectl's merge keeps the local ones.
    KubeConfig bare = local;
    bare.contexts.clear();
    bare.users.clear();
    // The servers are equal here, so the conflict comes only from the context and user missing on
    // the fetched side.
    conflict = find_conflicting_kubeconfig_entries(&local, bare, name);
    ASSERT_TRUE(conflict);
    EXPECT_FALSE(conflict->new_side.context);
    EXPECT_EQ(format_kubeconfig_changes(conflict->old_side, conflict->new_side),
              "  Old cluster server: https://old:6443\n  New cluster server: https://old:6443\n"
              "  Context entries will be kept\n  User credentials will be kept\n");
    // A user but no context: the local context stays, the user is replaced.
    KubeConfig user_only = bare;
    user_only.users = local.users;
    user_only.users[0].user = read("users:\n- name: x\n  user: {token: other}\n").users[0].user;
    conflict = find_conflicting_kubeconfig_entries(&local, user_only, name);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(format_kubeconfig_changes(conflict->old_side, conflict->new_side),
              "  Old cluster server: https://old:6443\n  New cluster server: https://old:6443\n"
              "  Context entries will be kept\n  User credentials will be updated\n");
    // Entries only on the new side are updated (written) too.
    KubeConfigEntrySet cluster_only = conflict->old_side;
    // With no old context or user, a line appears only for what the new side holds: its user,
    // since it has no context.
    cluster_only.context.reset();
    cluster_only.user.reset();
    EXPECT_EQ(format_kubeconfig_changes(cluster_only, conflict->new_side),
              "  Old cluster server: https://old:6443\n  New cluster server: https://old:6443\n"
              "  User credentials will be updated\n");

    // Only the credentials differ; only the first entry of a name counts.
    KubeConfig new_user = local;
    new_user.users[0].user = read("users:\n- name: x\n  user: {token: other}\n").users[0].user;
    // A second user of the same name, identical to the local one, is appended; the first, which
    // differs, is the one that counts.
    new_user.users.push_back(local.users[0]);
    EXPECT_TRUE(find_conflicting_kubeconfig_entries(&local, new_user, name));
    KubeConfig later_differs = local;
    later_differs.clusters.push_back(later_differs.clusters[1]);
    later_differs.clusters.back().cluster.server = "https://elsewhere";
    // The differing cluster is the second of its name, so it is ignored and the sides match.
    EXPECT_FALSE(find_conflicting_kubeconfig_entries(&local, later_differs, name));

    // Two empty sets produce an empty summary.
    EXPECT_EQ(format_kubeconfig_changes({}, {}), "");
}

}  // namespace
}  // namespace zelk::commands::kubernetes
