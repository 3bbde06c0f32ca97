#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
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
        "- name: c\n  user: {token: t, exec: null}\n"
        "- name: d\n  user:\n    exec: {command: /usr/bin/bash, args: [-c, exit 0], interactiveMode: Never,\n"
        "      env: [{name: BASH_ENV, value: '$(touch M)'}, {name: \"A\\e\", value: ~}, {value: v}, x]}\n"
        "- name: e\n  user:\n    auth-provider: {name: gcp, config: {cmd-path: /bin/g, cmd-args: config helper}}\n");
    const auto programs = credential_programs(config);
    ASSERT_EQ(programs.size(), 4u);
    EXPECT_EQ(programs[0], R"(exec "get-token" "--profile" "x y" "\x1b]0;t\x07")");
    EXPECT_EQ(programs[1], R"(auth-provider "oidc")");
    // Every variable of `env` as kubectl sets it: a name or value left out
    // or null is empty, and an entry that is no mapping sets nothing.
    EXPECT_EQ(programs[2],
              R"x(exec "/usr/bin/bash" "-c" "exit 0" with env "BASH_ENV"="$(touch M)" "A\x1b"="" ""="v")x");
    EXPECT_EQ(programs[3],
              R"(auth-provider "gcp" (kubectl before 1.26 would run "/bin/g" with the arguments "config helper"))");
    EXPECT_EQ(format_credential_program_warning(programs, "quorvan:dev"),
              "Warning: The cluster's kubeconfig has kubectl run a program for its credentials:\n"
              "  " +
                  programs[0] + "\n  " + programs[1] + "\n  " + programs[2] + "\n  " + programs[3] +
                  "\n"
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

// What the warning promises of a program's text: under 400 KiB, its `head`
// and then, for each of its lists, the list's `intro` and its words from the
// first, in order, as far as their first 64 KiB go, the rest counted.
struct ListedWords {
    std::string intro;
    std::vector<std::string> words;  // as shown
    std::string one;
    std::string several;
};

void expect_shown_as_promised(const std::string& text, const std::string& head, const std::vector<ListedWords>& lists,
                              const std::string& trace) {
    EXPECT_LT(text.size(), std::size_t{400} << 10) << trace;
    ASSERT_EQ(text.substr(0, head.size()), head) << trace;
    std::size_t pos = head.size();
    for (const auto& list : lists) {
        ASSERT_EQ(text.compare(pos, list.intro.size(), list.intro), 0) << trace << ": " << list.intro;
        pos += list.intro.size();
        std::size_t shown = 0;
        std::size_t shown_bytes = 0;
        while (shown < list.words.size() && text.compare(pos, list.words[shown].size(), list.words[shown]) == 0) {
            pos += list.words[shown].size();
            shown_bytes += list.words[shown].size();
            ++shown;
        }
        EXPECT_GT(shown, 0u) << trace;
        if (shown == list.words.size()) continue;
        const std::size_t left_out = list.words.size() - shown;
        const std::string counted = fmt::format(" ... ({} more {})", left_out, left_out == 1 ? list.one : list.several);
        ASSERT_EQ(text.compare(pos, counted.size(), counted), 0) << trace << ": " << shown << " shown";
        pos += counted.size();
        EXPECT_GE(shown_bytes, std::size_t{64} << 10) << trace;
    }
    EXPECT_EQ(pos, text.size()) << trace;
}

// Many words of every list a program's text shows, each word an excerpt of
// 400 bytes (U+E0001 escaped in ten).
TEST(KubeconfigCredentials, EveryListOfAProgramIsShownAsFarAsItsBoundAndCounted) {
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "\xF3\xA0\x80\x81";
    const std::string quoted_wide = fmt::format("{:?}", wide);
    constexpr std::size_t kCount = 5000;  // 2 MB of quotes in each list

    std::vector<std::string> args_yaml, args_shown, env_yaml, env_shown, issuers_yaml, issuers_shown, paths_yaml,
        paths_shown;
    for (std::size_t i = 0; i < kCount; ++i) {
        args_yaml.push_back(fmt::format("{:?}", wide));
        args_shown.push_back(' ' + quoted_wide);
        env_yaml.push_back(fmt::format("{{name: V{}, value: {:?}}}", i, wide));
        env_shown.push_back(fmt::format(" \"V{}\"={}", i, quoted_wide));
        const std::string host = fmt::format("{:0>400}.example", i);
        issuers_yaml.push_back(fmt::format("        !k{} idp-issuer-url: 'https://{}/realm'\n", i, host));
        issuers_shown.push_back(fmt::format(" (kubectl would contact \"{}\")", host));
        paths_yaml.push_back(fmt::format("        !k{} cmd-path: /bin/{:0>400}\n", i, i));
        paths_shown.push_back(
            fmt::format(" (kubectl before 1.26 would run \"/bin/{:0>400}\" with the arguments \"a b\")", i));
    }
    const auto list = [](const std::vector<std::string>& words) { return fmt::format("{}", fmt::join(words, ", ")); };
    const auto lines = [](const std::vector<std::string>& words) { return fmt::format("{}", fmt::join(words, "")); };
    const ListedWords args{"", args_shown, "argument", "arguments"};
    const ListedWords env{" with env", env_shown, "variable", "variables"};
    struct Case {
        const char* name;
        std::string user;
        std::string head;
        std::vector<ListedWords> lists;
    } const cases[] = {
        {"arguments",
         "    exec: {command: get-token, args: [" + list(args_yaml) + "]}\n",
         "exec \"get-token\"",
         {args}},
        {"variables", "    exec: {command: get-token, env: [" + list(env_yaml) + "]}\n", "exec \"get-token\"", {env}},
        // However many arguments come first, the variables are shown too.
        {"arguments and variables",
         "    exec: {command: get-token, args: [" + list(args_yaml) + "], env: [" + list(env_yaml) + "]}\n",
         "exec \"get-token\"",
         {args, env}},
        {"issuers",
         "    auth-provider:\n      name: oidc\n      config:\n" + lines(issuers_yaml),
         "auth-provider \"oidc\"",
         {ListedWords{"", issuers_shown, "issuer", "issuers"}}},
        {"gcp commands",
         "    auth-provider:\n      name: gcp\n      config:\n        cmd-args: a b\n" + lines(paths_yaml),
         "auth-provider \"gcp\"",
         {ListedWords{"", paths_shown, "command", "commands"}}},
    };
    for (const auto& c : cases) {
        const auto programs = credential_programs(read("users:\n- name: u\n  user:\n" + c.user));
        ASSERT_EQ(programs.size(), 1u) << c.name;
        expect_shown_as_promised(programs[0], c.head, c.lists, c.name);
    }
}

// The longest text a program can have: in each list a first word that leaves
// it one byte short of its 64 KiB, then the longest word there is (a text cut
// to its excerpt), then one more, counted.
TEST(KubeconfigCredentials, AProgramOfTheLongestWordsStaysWithinItsBound) {
    const std::string huge(70'000, 'w');
    // Each shown as ` "a..."`, ` "a"="a..."` and ` (kubectl would contact "a...")`.
    const std::string arg(65535 - 3, 'a');
    const std::string value(65535 - 7, 'a');
    const std::string issuer(65535 - 27, 'a');
    const auto exec = credential_programs(read(
        fmt::format("users:\n- name: u\n  user:\n    exec: {{command: {0}, args: [{1}, {0}, {0}],\n"
                    "      env: [{{name: a, value: {2}}}, {{name: {0}, value: {0}}}, {{name: {0}, value: {0}}}]}}\n",
                    huge, arg, value)));
    ASSERT_EQ(exec.size(), 1u);
    EXPECT_LT(exec[0].size(), std::size_t{400} << 10);
    EXPECT_NE(exec[0].find("... (1 more argument) with env "), std::string::npos);
    EXPECT_TRUE(exec[0].ends_with("... (1 more variable)"));

    const auto gcp = credential_programs(read(fmt::format(
        "users:\n- name: u\n  user:\n    auth-provider:\n      name: gcp\n      config:\n        cmd-args: {0}\n"
        "        !a idp-issuer-url: {1}\n        !b idp-issuer-url: {0}\n        !c idp-issuer-url: {0}\n"
        "        !a cmd-path: {0}\n        !b cmd-path: {0}\n",
        huge, issuer)));
    ASSERT_EQ(gcp.size(), 1u);
    EXPECT_LT(gcp[0].size(), std::size_t{400} << 10);
    EXPECT_NE(gcp[0].find("... (1 more issuer) (kubectl before 1.26"), std::string::npos);
    EXPECT_TRUE(gcp[0].ends_with("... (1 more command)"));

    // The warning's lines of programs: those that start within its first
    // 256 KiB, one of the longest among them, then the count of the rest.
    const std::vector<std::string> programs{std::string(262'000, 'x'), exec[0], gcp[0]};
    const std::string warning = format_credential_program_warning(programs, "quorvan:dev");
    const std::string header = "Warning: The cluster's kubeconfig has kubectl run a program for its credentials:\n";
    const std::string listed = "  " + programs[0] + "\n  " + programs[1] + "\n  ... (1 more program)\n";
    ASSERT_EQ(warning.substr(0, header.size() + listed.size()), header + listed);
    EXPECT_LT(listed.size(), std::size_t{656} << 10);
}

// The warning names its programs from the first, in order, as far as the
// first 256 KiB of them go, and counts the rest.
TEST(KubeconfigCredentials, TheWarningNamesItsProgramsAsFarAsItsBoundAndCountsTheRest) {
    // A user with thousands of `exec` keys, each its own program.
    constexpr std::size_t kPrograms = 3000;
    std::string user = "users:\n- name: u\n  user:\n";
    for (std::size_t i = 0; i < kPrograms; ++i) user += fmt::format("    !k{} exec: {{command: {:0>100}}}\n", i, i);
    const auto programs = credential_programs(read(user));
    ASSERT_EQ(programs.size(), kPrograms);
    const std::string warning = format_credential_program_warning(programs, "quorvan:dev");

    const std::string header = "Warning: The cluster's kubeconfig has kubectl run a program for its credentials:\n";
    const std::string advice =
        "zelk has not run it, so the kubeconfig was not validated. Check the program, then run "
        "`kubectl version --context quorvan:dev` yourself.\n";
    ASSERT_TRUE(warning.starts_with(header) && warning.ends_with(advice));
    std::size_t pos = header.size();
    std::size_t named = 0;
    for (; named < programs.size(); ++named) {
        const std::string line = "  " + programs[named] + "\n";
        if (warning.compare(pos, line.size(), line) != 0) break;
        pos += line.size();
    }
    EXPECT_GE(pos - header.size(), std::size_t{256} << 10);
    EXPECT_EQ(warning.substr(pos), fmt::format("  ... ({} more programs)\n", kPrograms - named) + advice);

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
