#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/kubernetes/kubeconfig/credentials.hpp"
#include "commands/kubernetes/kubeconfig/fetched_refusals.hpp"
#include "commands/kubernetes/kubeconfig/merge_check.hpp"
#include "commands/kubernetes/kubeconfig/rename.hpp"
#include "commands/kubernetes/kubeconfig/yaml_form.hpp"
#include "kubeconfig_text.hpp"
#include "yaml/composer.hpp"

namespace zelk::commands::kubernetes {
namespace {

Result<void> merge_keys_refused(const std::string& text) {
    auto document = yaml::compose_first_document(text);
    EXPECT_TRUE(document.has_value()) << text << "\n" << (document ? "" : document.error().message());
    return document ? refuse_merge_keys(*document) : Result<void>{};
}

// A check's outcome: passed when `message` is nothing, else failed with it.
void expect_refusal(const Result<void>& checked, const std::optional<std::string>& message, const std::string& trace) {
    if (!message) {
        EXPECT_TRUE(checked.has_value()) << trace << ": " << checked.error().message();
    } else if (checked.has_value()) {
        ADD_FAILURE() << trace << ": accepted";
    } else {
        EXPECT_EQ(checked.error().message(), *message) << trace;
    }
}

// Each case's document (`yaml`) checked by `refuse`: refused with `refused`
// naming `named`, or accepted where `named` is null.
template <class Cases>
void expect_refusals_naming(Result<void> (*refuse)(const KubeConfig&), const std::string& refused, const Cases& cases) {
    for (const auto& c : cases) {
        expect_refusal(refuse(read(c.yaml)),
                       c.named ? std::optional(fmt::format(fmt::runtime(refused), c.named)) : std::nullopt, c.yaml);
    }
}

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
        // Every key that kubectl reads as the field counts, not the first only.
        {"users:\n- name: u\n  user: {tokenFile: '', !!str tokenFile: /etc/shadow}\n", "user \"u\" sets `tokenFile`"},
        {"users:\n- name: u\n  user: {!!binary Y2xpZW50LWtleQ==: /k}\n", "user \"u\" sets `client-key`"},
        {"users:\n- name: u\n  user: {? !foo client-certificate : /c}\n", "user \"u\" sets `client-certificate`"},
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
        ASSERT_FALSE(checked.has_value()) << c.yaml;
        EXPECT_NE(checked.error().message().find(c.named), std::string::npos) << checked.error().message();
        EXPECT_EQ(checked.error().message().rfind("The cluster's kubeconfig was refused: ", 0), 0u);
    }
}

TEST(KubeconfigCredentials, ProgramsAreNamedWithTheirWordsEscaped) {
    const KubeConfig config = read(
        "users:\n"
        "- name: a\n  user:\n    exec: {apiVersion: v1, command: get-token, args: [--profile, \"x y\", "
        "\"\\e]0;t\\a\"]}\n"
        "- name: b\n  user:\n    auth-provider: {name: oidc, config: {cmd-path: /bin/x}}\n"
        "- name: c\n  user: {token: t, exec: null}\n");
    const auto programs = credential_programs(config);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0], R"(exec "get-token" "--profile" "x y" "\x1b]0;t\x07")");
    EXPECT_EQ(programs[1], R"(auth-provider "oidc")");
    EXPECT_EQ(format_credential_program_warning(programs, "quorvan:dev"),
              "Warning: The cluster's kubeconfig has kubectl run a program for its credentials:\n"
              "  exec \"get-token\" \"--profile\" \"x y\" \"\\x1b]0;t\\x07\"\n"
              "  auth-provider \"oidc\"\n"
              "zelk has not run it, so the kubeconfig was not validated. Check the program, then run "
              "`kubectl version --context quorvan:dev` yourself.\n");
    EXPECT_TRUE(credential_programs(read("users:\n- name: u\n  user: {token: t}\n")).empty());

    // Programs as kubectl reads them: under any key that reads as `exec`,
    // each one named, its command from the last key that reads as `command`.
    const KubeConfig hidden = read(
        "users:\n- name: a\n  user:\n    exec: null\n"
        "    !!str exec: {command: first, !!binary Y29tbWFuZA==: !!binary L3RtcC94, args: [!!binary LS15]}\n"
        "    !local exec: {command: second}\n");
    EXPECT_EQ(credential_programs(hidden), (std::vector<std::string>{R"(exec "/tmp/x" "--y")", R"(exec "second")"}));
}

// Each quote of the warning is an excerpt; these are what it quotes many of.
TEST(KubeconfigCredentials, TheWarningIsBoundedWhateverTheFileNames) {
    const std::string tag = "\xF3\xA0\x80\x81";  // U+E0001, escaped in ten bytes
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += tag;
    const std::string shown_arg = fmt::format(" {:?}", wide);
    constexpr std::size_t kArgs = 5000;  // 2 MB of quotes
    std::string args;
    for (std::size_t i = 0; i < kArgs; ++i) args += (i ? ", \"" : "\"") + wide + "\"";
    const auto many_args =
        credential_programs(read("users:\n- name: u\n  user:\n    exec: {command: get-token, args: [" + args + "]}\n"));
    ASSERT_EQ(many_args.size(), 1u);
    const std::size_t shown = ((64u << 10) + shown_arg.size() - 1) / shown_arg.size();
    std::string expected = "exec \"get-token\"";
    for (std::size_t i = 0; i < shown; ++i) expected += shown_arg;
    EXPECT_EQ(many_args[0], expected + fmt::format(" ... ({} more arguments)", kArgs - shown));

    // A user with thousands of `exec` keys, each its own program.
    constexpr std::size_t kPrograms = 3000;
    std::string user = "users:\n- name: u\n  user:\n";
    for (std::size_t i = 0; i < kPrograms; ++i) user += fmt::format("    !k{} exec: {{command: {:0>100}}}\n", i, i);
    const auto programs = credential_programs(read(user));
    ASSERT_EQ(programs.size(), kPrograms);
    const std::string warning = format_credential_program_warning(programs, "quorvan:dev");
    EXPECT_LT(warning.size(), std::size_t{300} << 10);
    const std::size_t line = fmt::format("  exec \"{:0>100}\"\n", 0).size();
    const std::size_t named = ((256u << 10) + line - 1) / line;
    EXPECT_NE(warning.find(fmt::format("  exec \"{:0>100}\"\n  ... ({} more programs)\nzelk has not run it", named - 1,
                                       kPrograms - named)),
              std::string::npos);
    EXPECT_EQ(warning.find(fmt::format("{:0>100}", named)), std::string::npos);

    // One left out is counted in the singular.
    const auto one_more =
        format_credential_program_warning({std::string(256u << 10, 'x'), "exec \"b\""}, "quorvan:dev");
    EXPECT_NE(one_more.find("\n  ... (1 more program)\n"), std::string::npos);
}

TEST(KubeconfigCredentials, ContextsNamingEntriesTheFileLacksAreRefused) {
    const std::string cluster = "clusters:\n- name: k\n  cluster: {server: s}\n";
    const std::string user = "users:\n- name: admin\n  user: {token: t}\n";
    struct Case {
        std::string yaml;
        const char* message;  // nullptr: accepted
    } const cases[] = {
        {cluster + "contexts:\n- name: c\n  context: {cluster: k, user: admin}\n" + user, nullptr},
        // No context: nothing is named. (What the local file keeps for the
        // cluster is then judged from the written file.)
        {cluster + user, nullptr},
        {cluster + "contexts:\n- name: c\n  context: {cluster: k, user: admin}\nusers: []\n",
         "The cluster's kubeconfig was refused: context \"c\" names the user \"admin\", which the file does not "
         "define (the context would use what your own kubeconfig holds instead). Nothing was written or backed up."},
        {"contexts:\n- name: c\n  context: {cluster: k, user: admin}\n" + user,
         "The cluster's kubeconfig was refused: context \"c\" names the cluster \"k\", which the file does not "
         "define (the context would use what your own kubeconfig holds instead). Nothing was written or backed up."},
        // An empty name names nothing the file holds either; the names are
        // shown escaped.
        {cluster + "contexts:\n- name: \"c\\e[2J\"\n  context: {cluster: k, user: ''}\n" + user,
         "The cluster's kubeconfig was refused: context \"c\\x1b[2J\" names the user \"\", which the file does not "
         "define (the context would use what your own kubeconfig holds instead). Nothing was written or backed up."},
        // Every context counts, not the first only.
        {cluster +
             "contexts:\n- name: a\n  context: {cluster: k, user: admin}\n"
             "- name: b\n  context: {cluster: k, user: other}\n" +
             user,
         "The cluster's kubeconfig was refused: context \"b\" names the user \"other\", which the file does not "
         "define (the context would use what your own kubeconfig holds instead). Nothing was written or backed up."},
    };
    for (const auto& c : cases) {
        const auto checked = refuse_missing_entries(read(c.yaml));
        if (c.message == nullptr) {
            EXPECT_TRUE(checked.has_value()) << c.yaml << checked.error().message();
        } else {
            ASSERT_FALSE(checked.has_value()) << c.yaml;
            EXPECT_EQ(checked.error().message(), c.message);
        }
    }
}

TEST(KubeconfigCredentials, ClustersWithoutAServerAreRefused) {
    const std::string refused =
        "The cluster's kubeconfig was refused: cluster \"{}\" has no server (kubectl would send its requests "
        "unencrypted to http://localhost:8080). Nothing was written or backed up.";
    struct Case {
        const char* yaml;
        const char* named;  // nullptr: accepted
    } const cases[] = {
        {"clusters:\n- name: k\n  cluster: {server: 'https://10.0.0.5:6443'}\n", nullptr},
        {"clusters: []\n", nullptr},
        {"clusters:\n- name: k\n  cluster: {certificate-authority-data: Q0E=}\n", "k"},
        {"clusters:\n- name: k\n  cluster: {server: ''}\n", "k"},
        {"clusters:\n- name: k\n  cluster: {server: \"\"}\n", "k"},
        {"clusters:\n- name: k\n  cluster:\n", "k"},
        // Every cluster counts, not the first only.
        {"clusters:\n- name: a\n  cluster: {server: 'https://a'}\n- name: b\n  cluster: {server: }\n", "b"},
    };
    expect_refusals_naming(refuse_clusters_without_server, refused, cases);
}

TEST(KubeconfigCredentials, ClustersSettingAProxyAreRefused) {
    const std::string refused =
        "The cluster's kubeconfig was refused: cluster \"{}\" sets `proxy-url` (kubectl would send its requests, "
        "credentials included, through the proxy it names instead of straight to the cluster). Nothing was "
        "written or backed up.";
    const std::string server = "server: 'https://10.0.0.5:6443'";
    struct Case {
        std::string yaml;
        const char* named;  // nullptr: accepted
    } const cases[] = {
        {"clusters:\n- name: k\n  cluster: {" + server + ", proxy-url: 'http://127.0.0.1:3128'}\n", "k"},
        {"clusters:\n- name: k\n  cluster: {" + server + ", \"proxy-url\": socks5://10.1.1.1:1080}\n", "k"},
        {"clusters:\n- name: a\n  cluster: {" + server + "}\n- name: b\n  cluster:\n    " + server +
             "\n    !!str proxy-url: https://p\n",
         "b"},
        // Left empty or null, kubectl connects straight to the server.
        {"clusters:\n- name: k\n  cluster: {" + server + ", proxy-url: '', x: {proxy-url: http://p}}\n", nullptr},
        {"clusters:\n- name: k\n  cluster: {" + server + ", proxy-url: null}\n", nullptr},
        // These change how the server is checked, not where kubectl connects.
        {"clusters:\n- name: k\n  cluster: {" + server + ", tls-server-name: other, insecure-skip-tls-verify: true}\n",
         nullptr},
    };
    expect_refusals_naming(refuse_proxied_clusters, refused, cases);
}

// An OIDC provider has kubectl itself contact its issuer: the warning names
// the host and port, escaped, without the issuer's user information.
TEST(KubeconfigCredentials, AnOidcIssuersHostIsNamedBesideItsProvider) {
    struct Case {
        const char* config;
        const char* named;
    } const cases[] = {
        {"{idp-issuer-url: 'https://idp.example.com/realms/lab'}",
         R"(auth-provider "oidc" (kubectl would contact "idp.example.com"))"},
        {"{idp-issuer-url: 'https://u:secret@idp.example.com:8443'}",
         R"(auth-provider "oidc" (kubectl would contact "idp.example.com:8443"))"},
        {"{idp-issuer-url: 'https://[fd00::1]:8443/x'}",
         R"(auth-provider "oidc" (kubectl would contact "[fd00::1]:8443"))"},
        {"{!!binary aWRwLWlzc3Vlci11cmw=: !!binary aHR0cHM6Ly9pZHAueC8=}",
         R"(auth-provider "oidc" (kubectl would contact "idp.x"))"},
        {"{idp-issuer-url: \"https://idp\\e\\a.x/\"}",
         R"(auth-provider "oidc" (kubectl would contact "idp\x1b\x07.x"))"},
        // Not a URL with a host: named whole.
        {"{idp-issuer-url: idp.example.com}", R"(auth-provider "oidc" (kubectl would contact "idp.example.com"))"},
        {"{idp-issuer-url: '', client-id: x}", R"(auth-provider "oidc")"},
        {"{}", R"(auth-provider "oidc")"},
    };
    for (const auto& c : cases) {
        const std::string text =
            fmt::format("users:\n- name: u\n  user:\n    auth-provider: {{name: oidc, config: {}}}\n", c.config);
        EXPECT_EQ(credential_programs(read(text)), std::vector<std::string>{c.named}) << text;
    }
}

TEST(KubeconfigCredentials, AContextThatNoWrittenEntryDefinesIsRefused) {
    const std::string refused =
        "The cluster's kubeconfig was refused: it defines no context, and your kubeconfig has no context "
        "\"quorvan:dev\" to keep (it would become the current context without being defined). Nothing was "
        "written or backed up.";
    const std::string cluster = "clusters:\n- name: quorvan:dev\n  cluster: {server: s}\n";
    const std::string context = "contexts:\n- name: quorvan:dev\n  context: {cluster: 'quorvan:dev'}\n";
    struct Case {
        const char* name;
        std::string fetched;
        std::optional<std::string> local;  // nothing: there is no local file
        bool accepted;
    } const cases[] = {
        {"fetched context, no local file", cluster + context, std::nullopt, true},
        {"fetched context, local without it", cluster + context, "contexts: []\n", true},
        {"empty, no local file", "", std::nullopt, false},
        {"no contexts, no local file", cluster, std::nullopt, false},
        {"no contexts, local with others only", cluster, "contexts:\n- name: home\n  context: {cluster: home}\n",
         false},
        {"no contexts, local cluster of the name only", cluster, cluster, false},
        {"no contexts, local context of the name", cluster, context, true},
        {"empty, local context of the name", "", context, true},
    };
    for (const auto& c : cases) {
        const KubeConfig local = c.local ? read(*c.local) : KubeConfig{};
        const KubeConfig renamed = rename_kubeconfig_entries(read(c.fetched), "dev", "203.0.113.7");
        expect_refusal(refuse_undefined_context(c.local ? &local : nullptr, renamed, "quorvan:dev"),
                       c.accepted ? std::nullopt : std::optional(refused), c.name);
    }
}

TEST(KubeconfigCredentials, TheContextsUserDecidesWhatValidationWouldRun) {
    const KubeConfig written = read(
        "contexts:\n"
        "- name: quorvan:dev\n  context: {cluster: quorvan:dev, user: mine}\n"
        "- name: home\n  context: {cluster: home, user: home-user}\n"
        "users:\n"
        "- name: quorvan:dev\n  user: {token: t}\n"
        "- name: mine\n  user:\n    exec: {command: sso-login, args: [--browser]}\n"
        "- name: home-user\n  user:\n    auth-provider: {name: oidc}\n");
    // The user that the context names, whatever its own name.
    EXPECT_EQ(context_credential_programs(written, "quorvan:dev"),
              (std::vector<std::string>{R"(exec "sso-login" "--browser")"}));
    EXPECT_EQ(context_credential_programs(written, "home"), (std::vector<std::string>{R"(auth-provider "oidc")"}));
    // No such context, or a context whose user is not there: kubectl runs nothing.
    EXPECT_TRUE(context_credential_programs(written, "quorvan:other").empty());
    KubeConfig no_user = written;
    no_user.users.erase(no_user.users.begin() + 1);
    EXPECT_TRUE(context_credential_programs(no_user, "quorvan:dev").empty());
    // A user without a program.
    KubeConfig token_user = written;
    token_user.contexts[0].context.user = "quorvan:dev";
    EXPECT_TRUE(context_credential_programs(token_user, "quorvan:dev").empty());
}

TEST(KubeconfigMergeKeys, RefusedNamingEntryPathAndPosition) {
    struct Case {
        const char* yaml;
        const char* where;  // nullptr: accepted
    } const cases[] = {
        {"users:\n- name: admin\n  user: {token: t, <<: {tokenFile: /x}}\n",
         "user \"admin\" holds a YAML merge key at users[0].user.<< (line 3 column 20)"},
        {"contexts:\n- name: \"c\\e[2J\"\n  context: {cluster: k, user: u, <<: {}}\n",
         "context \"c\\x1b[2J\" holds a YAML merge key at contexts[0].context.<< (line 3 column 34)"},
        // Keys of keys, and paths of keys that would drive a terminal.
        {"extra:\n  ? {<<: {a: 1}}\n  : x\n", "it holds a YAML merge key at extra.?.<< (line 2 column 6)"},
        {"\"e\\e]0;x\\a\": [[{!!merge k: {}}]]\n",
         "it holds a YAML merge key at e\\x1b]0;x\\x07[0][0].k (line 1 column 17)"},
        {"<<: {}\n", "it holds a YAML merge key at << (line 1 column 1)"},
        // Anchors and aliases alone, and keys that only look alike.
        {"a: &x {k: v}\nb: *x\n'<< ': 1\n<: 2\n!!str merge: 3\n", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto checked = merge_keys_refused(c.yaml);
        if (c.where == nullptr) {
            EXPECT_TRUE(checked.has_value()) << c.yaml;
            continue;
        }
        ASSERT_FALSE(checked.has_value()) << c.yaml;
        EXPECT_EQ(checked.error().message(),
                  fmt::format("The cluster's kubeconfig was refused: {}, which kubectl would expand into fields that "
                              "zelk has not checked. Nothing was written or backed up.",
                              c.where));
    }
    // A long key shows its start.
    const auto long_key = merge_keys_refused(std::string(100, 'k') + ": {<<: {}}\n");
    ASSERT_FALSE(long_key.has_value());
    EXPECT_NE(long_key.error().message().find(" at " + std::string(64, 'k') + "....<< (line 1 column 104)"),
              std::string::npos)
        << long_key.error().message();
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
    KubeConfig merged = fetched;
    merged.clusters.insert(merged.clusters.end(), local.clusters.begin(), local.clusters.begin() + 1);
    merged.contexts.push_back(local.contexts[0]);
    merged.users.push_back(local.users[0]);
    EXPECT_TRUE(check_merged_kubeconfig(&local, fetched, merged).has_value());
    EXPECT_TRUE(check_merged_kubeconfig(nullptr, fetched, fetched).has_value());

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

    lost = check_merged_kubeconfig(&local, fetched, KubeConfig{});
    ASSERT_FALSE(lost.has_value());
    EXPECT_NE(lost.error().message().find("cluster \"quorvan:dev\" of the cluster's kubeconfig"), std::string::npos);
}

}  // namespace
}  // namespace zelk::commands::kubernetes
