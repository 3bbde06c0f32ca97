/*
 * Tests three kubeconfig checks on configs parsed from inline YAML by read.
 * refuse_local_file_fields rejects a cluster or user field that names a file to read, and its
 * message names the entry and the field. credential_programs and format_credential_program_warning
 * list exec and auth-provider programs with their words quoted and escaped.
 * check_merged_kubeconfig fails when a merged config loses a cluster, context or user name from
 * the local or fetched config. Each test calls the function directly and checks messages either
 * word for word or by substring.
 */
#include <string>

#include <gtest/gtest.h>

#include "commands/kubernetes/kubeconfig_credentials.hpp"
#include "commands/kubernetes/kubeconfig_merge_check.hpp"
#include "commands/kubernetes/kubeconfig_yaml.hpp"

namespace zelk::commands::kubernetes {
namespace {

// Parses YAML into a KubeConfig. A parse failure is recorded with the text and the error message,
// but the test goes on with an empty KubeConfig, so one bad case does not stop the rest.
KubeConfig read(const std::string& text) {
    auto config = parse_kubeconfig(text);
    EXPECT_TRUE(config.has_value()) << text << "\n" << (config ? "" : config.error().message());
    return config ? *config : KubeConfig{};
}

// Each case gives the entry and field the refusal must name. In the second case user a, with an
// inline token, is passed over and only the later user b is named. The last case passes with
// inline data fields, a null tokenFile and an empty client-key.
TEST(KubeconfigCredentials, FieldsNamingLocalFilesAreRefusedByEntryAndField) {
    struct Case {
        const char* yaml;
        const char* named;  // nullptr: accepted
    } const cases[] = {
        {"users:\n- name: admin\n  user: {tokenFile: /etc/shadow}\n", "user \"admin\" sets `tokenFile`"},
        {"users:\n- name: a\n  user: {token: t}\n- name: b\n  user: {client-certificate: /home/u/.ssh/id_rsa}\n",
         "user \"b\" sets `client-certificate`"},
        {"users:\n- name: admin\n  user: {client-key: key.pem}\n", "user \"admin\" sets `client-key`"},
        {"clusters:\n- name: k\n  cluster: {server: s, certificate-authority: /etc/ssl/private/x}\n",
         "cluster \"k\" sets `certificate-authority`"},
        // The inline forms, and fields left empty, read nothing.
        {"clusters:\n- name: k\n  cluster: {server: s, certificate-authority-data: Q0E=}\n"
         "users:\n- name: u\n  user: {client-certificate-data: Q0U=, client-key-data: S0U=, tokenFile: null,"
         " client-key: ''}\n",
         nullptr},
    };
    for (const auto& c : cases) {
        const auto checked = refuse_local_file_fields(read(c.yaml));
        if (c.named == nullptr) {
            EXPECT_TRUE(checked.has_value()) << c.yaml;
            continue;
        }
        // ASSERT stops the test here if an offending case is accepted, so error() is never called
        // on a value.
        ASSERT_FALSE(checked.has_value()) << c.yaml;
        EXPECT_NE(checked.error().message().find(c.named), std::string::npos) << checked.error().message();
        // rfind starting at 0 can only match at position 0, so this checks that the message begins
        // with the refusal prefix.
        EXPECT_EQ(checked.error().message().rfind("The cluster's kubeconfig was refused: ", 0), 0u);
    }
}

TEST(KubeconfigCredentials, ProgramsAreNamedWithTheirWordsEscaped) {
    // User c's exec is null, so it is not a program; only users a and b should be listed.
    const KubeConfig config = read(
        "users:\n"
        "- name: a\n  user:\n    exec: {apiVersion: v1, command: get-token, args: [--profile, \"x y\", "
        "\"\\e]0;t\\a\"]}\n"
        "- name: b\n  user:\n    auth-provider: {name: oidc, config: {cmd-path: /bin/x}}\n"
        "- name: c\n  user: {token: t, exec: null}\n");
    const auto programs = credential_programs(config);
    ASSERT_EQ(programs.size(), 2u);
    // An exec is written with its command first and then its args in order, each in double quotes,
    // with control characters written as \x escapes.
    EXPECT_EQ(programs[0], R"(exec "get-token" "--profile" "x y" "\x1b]0;t\x07")");
    // An auth-provider is shown by its name only, and its cmd-path does not appear.
    EXPECT_EQ(programs[1], R"(auth-provider "oidc")");
    // The warning gives each program its own line, indented two spaces, and ends with a kubectl
    // version command for the context passed in.
    EXPECT_EQ(format_credential_program_warning(programs, "quorvan:dev"),
              "Warning: The cluster's kubeconfig has kubectl run a program for its credentials:\n"
              "  exec \"get-token\" \"--profile\" \"x y\" \"\\x1b]0;t\\x07\"\n"
              "  auth-provider \"oidc\"\n"
              "zelk has not run it, so the kubeconfig was not validated. Check the program, then run "
              "`kubectl version --context quorvan:dev` yourself.\n");
    // A user with only a token yields no programs.
    EXPECT_TRUE(credential_programs(read("users:\n- name: u\n  user: {token: t}\n")).empty());
}

TEST(KubeconfigMergeCheck, EveryLocalAndFetchedNameMustSurvive) {
    const KubeConfig local = read(
        "clusters:\n- {name: home, cluster: {server: h}}\n- {name: 'quorvan:dev', cluster: {server: old}}\n"
        "contexts:\n- {name: home, context: {cluster: home, user: me}}\n"
        "users:\n- {name: me, user: {token: t}}\n");
    const KubeConfig fetched = read(
        "clusters:\n- {name: 'quorvan:dev', cluster: {server: new}}\n"
        "contexts:\n- {name: 'quorvan:dev', context: {cluster: 'quorvan:dev', user: 'quorvan:dev'}}\n"
        "users:\n- {name: 'quorvan:dev', user: {token: f}}\n");
    // merged keeps the fetched entries and adds only the local home cluster, context and user. The
    // local cluster that shares the fetched cluster's name is replaced by the fetched one, and it
    // still counts as surviving.
    KubeConfig merged = fetched;
    merged.clusters.insert(merged.clusters.end(), local.clusters.begin(), local.clusters.begin() + 1);
    merged.contexts.push_back(local.contexts[0]);
    merged.users.push_back(local.users[0]);
    EXPECT_TRUE(check_merged_kubeconfig(&local, fetched, merged).has_value());
    // Without a local config, only the fetched names must survive.
    EXPECT_TRUE(check_merged_kubeconfig(nullptr, fetched, fetched).has_value());

    // Dropping the last user, me, is reported with this exact sentence.
    KubeConfig lost_user = merged;
    lost_user.users.pop_back();
    auto lost = check_merged_kubeconfig(&local, fetched, lost_user);
    ASSERT_FALSE(lost.has_value());
    EXPECT_EQ(lost.error().message(),
              "kubectl's merge lost the user \"me\" of the local kubeconfig; the kubeconfig was left unchanged");

    // What kubectl gives when it never read the local file.
    lost = check_merged_kubeconfig(&local, fetched, fetched);
    ASSERT_FALSE(lost.has_value());
    EXPECT_NE(lost.error().message().find("cluster \"home\""), std::string::npos);

    // When nothing is merged, the message names the fetched cluster and says it came from the
    // cluster's kubeconfig.
    lost = check_merged_kubeconfig(&local, fetched, KubeConfig{});
    ASSERT_FALSE(lost.has_value());
    EXPECT_NE(lost.error().message().find("cluster \"quorvan:dev\" of the cluster's kubeconfig"), std::string::npos);
}

}  // namespace
}  // namespace zelk::commands::kubernetes
