/*
 * Tests the kubeconfig YAML reader and writer: which keys map to fields, the order fields are
 * written in, how nulls and scalar text are read, which documents are refused and with what
 * messages, and what equality means for generic values. Most tests read text with read() from
 * kubeconfig_text.hpp and write with the write() helper below. They then check that the config
 * survives the round trip and that writing it again gives the same text. Where the reader chooses
 * among readings, the tests' comments tie that choice to how kubectl reads the file.
 */
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/kubernetes/kubeconfig/yaml_form.hpp"
#include "kubeconfig_text.hpp"
#include "yaml/composer.hpp"

namespace zelk::commands::kubernetes {
namespace {

// A write error fails the current test without aborting it. The empty string returned then makes
// the caller's comparisons fail visibly.
std::string write(const KubeConfig& config) {
    auto text = kubeconfig_to_yaml(config);
    EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().message());
    return text ? *text : std::string();
}

// Writing, reading back and writing again gives the same text.
void expect_stable(const KubeConfig& config) {
    // Both directions are checked: the config survives being written and read back, and writing
    // after reading gives the same text again.
    const std::string first = write(config);
    const KubeConfig again = read(first);
    EXPECT_EQ(again, config) << first;
    EXPECT_EQ(write(again), first);
}

// Keys are in alphabetical order, and proxy-url is a cluster key that has no field of its own.
const char* const kTypical = R"(apiVersion: v1
clusters:
- cluster:
    certificate-authority-data: LS0tLS1CRUdJTg==
    server: https://10.0.0.5:6443
    proxy-url: http://proxy:3128
  name: kubernetes
contexts:
- context:
    cluster: kubernetes
    user: kubernetes-admin
  name: kubernetes-admin@kubernetes
current-context: kubernetes-admin@kubernetes
kind: Config
preferences: {}
users:
- name: kubernetes-admin
  user:
    client-certificate-data: Q0VSVA==
    client-key-data: S0VZ
)";

TEST(KubeconfigYaml, ReadsTypicalFileAndWritesFieldsInOrder) {
    const KubeConfig config = read(kTypical);
    ASSERT_EQ(config.clusters.size(), 1u);
    EXPECT_EQ(config.clusters[0].name, "kubernetes");
    EXPECT_EQ(config.clusters[0].cluster.server, "https://10.0.0.5:6443");
    EXPECT_EQ(config.clusters[0].cluster.certificate_authority_data, "LS0tLS1CRUdJTg==");
    // Keys without a field are kept in the entry's extra map and written after the known fields.
    EXPECT_EQ(config.clusters[0].cluster.extra.count("proxy-url"), 1u);
    EXPECT_EQ(config.contexts[0].context.user, "kubernetes-admin");
    EXPECT_FALSE(config.contexts[0].context.namespace_.has_value());
    EXPECT_EQ(config.current_context, "kubernetes-admin@kubernetes");
    EXPECT_EQ(config.extra.count("preferences"), 1u);

    // Fields are written in a fixed order: apiVersion, kind, clusters, contexts, users,
    // current-context, then the extra keys. Inside an entry the name comes before the body, and
    // server comes before the CA data.
    EXPECT_EQ(write(config), R"(apiVersion: v1
kind: Config
clusters:
- name: kubernetes
  cluster:
    server: https://10.0.0.5:6443
    certificate-authority-data: LS0tLS1CRUdJTg==
    proxy-url: http://proxy:3128
contexts:
- name: kubernetes-admin@kubernetes
  context:
    cluster: kubernetes
    user: kubernetes-admin
users:
- name: kubernetes-admin
  user:
    client-certificate-data: Q0VSVA==
    client-key-data: S0VZ
current-context: kubernetes-admin@kubernetes
preferences: {}
)");
    expect_stable(config);
}

// Empty text, comments only, bare document markers and explicit null lists all read as the default
// config.
TEST(KubeconfigYaml, EmptyDocumentsReadAsTheEmptyConfig) {
    // kubectl writes an empty list as null.
    for (const char* text : {"", "   \n\n", "# only a comment\n", "---\n", "--- # c\n...\n",
                             "clusters: null\ncontexts: ~\nusers:\n", "users: NULL\n"}) {
        EXPECT_EQ(read(text), KubeConfig{}) << text;
    }
    // The empty config still writes every known field, with strings as '' and lists as [].
    EXPECT_EQ(write(KubeConfig{}),
              "apiVersion: ''\nkind: ''\nclusters: []\ncontexts: []\nusers: []\ncurrent-context: ''\n");
}

// A string field takes the scalar's text with escapes processed but with no null, boolean or
// number resolution. A plain null stays the text "null", and a key with nothing after it gives "".
TEST(KubeconfigYaml, StringFieldsTakeScalarTextWithoutResolution) {
    struct Case {
        const char* yaml;
        const char* current;
    } const cases[] = {
        {"current-context: null\n", "null"},
        {"current-context: ~\n", "~"},
        {"current-context: true\n", "true"},
        {"current-context: 0x10\n", "0x10"},
        {"current-context:\n", ""},
        {"current-context: '1e3'\n", "1e3"},
        {"current-context: \"a\\tb\"\n", "a\tb"},
        {"current-context: yes\n", "yes"},
        {"current-context: 0123\n", "0123"},
    };
    for (const auto& c : cases) {
        const KubeConfig config = read(c.yaml);
        EXPECT_EQ(config.current_context, c.current) << c.yaml;
        expect_stable(config);
    }
}

// Every string field of a fetched file, each set to one value, as kubectl
// reads it: any null, also a `!!null` in quotes, is the field left out (the
// empty text, or absent where the field is optional), and nothing is
// written back as the text of its spelling. A string, also one spelled like
// a null, stays that string. The user's own file keeps the text.
TEST(KubeconfigYaml, FetchedStringFieldsReadNullsAsKubectlDoes) {
    // {0} puts the same value in every field. {{}} is the format escape for a literal {} as the
    // user's body.
    const auto document_with = [](const std::string& value) {
        return fmt::format(R"(apiVersion: {0}
kind: {0}
clusters:
- name: {0}
  cluster:
    server: {0}
    certificate-authority-data: {0}
contexts:
- name: {0}
  context:
    cluster: {0}
    user: {0}
    namespace: {0}
users:
- name: {0}
  user: {{}}
current-context: {0}
)",
                           value);
    };
    // The eleven fields in the order above; absent only for the optional ones.
    const auto fields = [](const KubeConfig& c) {
        // at() throws if the document produced no entry, which fails the test instead of reading
        // past the end.
        const ClusterEntry& cluster = c.clusters.at(0);
        const ContextEntry& context = c.contexts.at(0);
        return std::vector<std::optional<std::string>>{c.api_version,
                                                       c.kind,
                                                       cluster.name,
                                                       cluster.cluster.server,
                                                       cluster.cluster.certificate_authority_data,
                                                       context.name,
                                                       context.context.cluster,
                                                       context.context.user,
                                                       context.context.namespace_,
                                                       c.users.at(0).name,
                                                       c.current_context};
    };
    // The expected vector holds the required value in nine places and the optional value at the
    // two optional positions, the CA data and the namespace.
    const auto all = [](const std::optional<std::string>& required, const std::optional<std::string>& optional) {
        return std::vector<std::optional<std::string>>{required, required, required, required, optional, required,
                                                       required, required, optional, required, required};
    };
    struct Case {
        const char* value;
        std::optional<std::string> read;  // nothing: null
    } const cases[] = {
        {"~", std::nullopt},
        {"null", std::nullopt},
        {"NULL", std::nullopt},
        {"!!null", std::nullopt},
        {"!!null null", std::nullopt},
        {"!!null 'null'", std::nullopt},
        {"!!null \"~\"", std::nullopt},
        {"!!null ''", std::nullopt},
        {"'null'", "null"},
        {"!!str null", "null"},
        {"\"~\"", "~"},
        {"dev", "dev"},
    };
    for (const auto& c : cases) {
        const std::string text = document_with(c.value);
        auto document = yaml::compose_first_document(text);
        ASSERT_TRUE(document.has_value()) << text;
        auto fetched = read_fetched_kubeconfig(*document);
        ASSERT_TRUE(fetched.has_value()) << text << fetched.error().message();
        // For a null case, read is nullopt, so the required fields expect '' and the optional ones
        // expect nullopt.
        EXPECT_EQ(fields(*fetched), all(c.read.value_or(""), c.read)) << c.value;
        if (!c.read) {
            const std::string written = write(*fetched);
            // A null read from a fetched file writes no "null" text, and the optional namespace is
            // left out entirely.
            EXPECT_EQ(written.find("null"), std::string::npos) << written;
            EXPECT_EQ(written.find("namespace"), std::string::npos) << written;
        }
    }
    // The user's own file keeps a null's spelling as the text of a required
    // field, and of an optional one in quotes; only its server reads as
    // kubectl reads it.
    auto own = all("~", std::nullopt);
    own[3] = "";
    EXPECT_EQ(fields(read(document_with("~"))), own);
    // With !!null 'null', the quoted text null is kept even in the optional fields, and again only
    // the server reads as empty.
    own = all("null", "null");
    own[3] = "";
    EXPECT_EQ(fields(read(document_with("!!null 'null'"))), own);
}

// Strings that would read as something else when written plain are quoted,
// also for readers that follow the older YAML rules.
TEST(KubeconfigYaml, LookAlikeStringsAreQuotedAndLineBreaksUseLiteralBlocks) {
    // A value with line breaks is written as a literal block: |- strips the final break, and |
    // keeps exactly one.
    struct Case {
        std::string value;
        std::string written;
    } const cases[] = {
        {"null", "'null'"},
        {"~", "'~'"},
        {"true", "'true'"},
        {"0123", "'0123'"},
        {"yes", "'yes'"},
        {"1e3", "'1e3'"},
        {"", "''"},
        {".inf", "'.inf'"},
        {"0x1F", "'0x1F'"},
        {"1_000", "'1_000'"},
        {"plain text", "plain text"},
        {"dev:cluster", "dev:cluster"},
        {"a\nb", "|-\n  a\n  b"},
        {"a\nb\n", "|\n  a\n  b"},
        {"- item", "'- item'"},
        {"#hash", "'#hash'"},
    };
    for (const auto& c : cases) {
        KubeConfig config;
        config.current_context = c.value;
        const std::string text = write(config);
        // The exact spelling written is checked, and then that it reads back to the original
        // value.
        EXPECT_NE(text.find("current-context: " + c.written + "\n"), std::string::npos) << text;
        EXPECT_EQ(read(text).current_context, c.value) << text;
    }
}

// Whatever style the writer picks, every string reads back unchanged.
TEST(KubeconfigYaml, AwkwardStringsSurviveARoundTrip) {
    const std::string values[] = {
        " leading",
        "trailing ",
        "\nleading break",
        "trailing break\n\n",
        "tab\there",
        "\x01control",
        "caf\xc3\xa9 \xe2\x9c\x93",
        "a: b",
        "a #b",
        "'quoted'",
        "\"double\"",
        "[flow]",
        "{flow}",
        "*alias",
        "&anchor",
        "!tag",
        "%directive",
        "@at",
        "`tick",
        "---",
        "...",
        "?",
        "-",
        ":",
        "line\n  indented\n",
        "trailing space \nnext",
        std::string(300, 'x') + " " + std::string(300, 'y'),
    };
    for (const auto& value : values) {
        KubeConfig config;
        config.current_context = value;
        // Each value is used as a plain field, as the cluster's name and its first two ClusterData
        // members, and as an extra key with a string value, so both keys and values have to be
        // written so they read back.
        config.clusters.push_back(ClusterEntry{value, ClusterData{value, value, {}}});
        config.extra.emplace(value, yaml::Value::string(value));
        const std::string text = write(config);
        const KubeConfig again = read(text);
        EXPECT_EQ(again, config) << text;
        EXPECT_EQ(again.current_context, value) << text;
        // Writing the re-read config gives the same text, so the style the writer picks is stable.
        EXPECT_EQ(write(again), text);
    }
}

TEST(KubeconfigYaml, OptionalStringsAbsentForNullFormsOnly) {
    // Only the null spellings, including nothing after the colon, make the namespace absent. '' is
    // a namespace that is present but empty, and it is written back.
    const char* prefix = "contexts:\n- name: a\n  context:\n    cluster: c\n    user: u\n    namespace: ";
    struct Case {
        const char* value;
        std::optional<std::string> namespace_;
    } const cases[] = {
        {"null", std::nullopt}, {"~", std::nullopt}, {"NULL", std::nullopt}, {"", std::nullopt}, {"''", ""},
        {"'null'", "null"},     {"dev", "dev"},
    };
    for (const auto& c : cases) {
        const KubeConfig config = read(std::string(prefix) + c.value + "\n");
        ASSERT_EQ(config.contexts.size(), 1u);
        EXPECT_EQ(config.contexts[0].context.namespace_, c.namespace_) << c.value;
        const std::string text = write(config);
        // "namespace" appears in the written text exactly when the field is present.
        EXPECT_EQ(text.find("namespace") != std::string::npos, c.namespace_.has_value()) << text;
        expect_stable(config);
    }
}

TEST(KubeconfigYaml, RefusedDocuments) {
    struct Case {
        const char* yaml;
        const char* message;
    } const cases[] = {
        {"null\n", "invalid type: unit value, expected struct KubeConfig"},
        {"~\n", "invalid type: unit value, expected struct KubeConfig"},
        {"- a\n", "invalid type: sequence, expected struct KubeConfig"},
        {"a: 1\n---\nb: 2\n", "deserializing from YAML containing more than one document is not supported"},
        {"a: 1\n---\n", "deserializing from YAML containing more than one document is not supported"},
        // A fault in the first document, or a syntax error in a later one,
        // is reported before the second document is.
        {"clusters: 5\n---\nb: 1\n", "clusters: invalid type: integer `5`, expected a sequence"},
        {"a: 1\n---\nb: [\n", "did not find expected node content"},
        {"clusters: 'null'\n", "clusters: invalid type: string \"null\", expected a sequence"},
        {"clusters: !!null ~\n", "expected a sequence"},
        {"clusters: ''\n", "invalid type: string \"\", expected a sequence"},
        {"clusters: {}\n", "invalid type: map, expected a sequence"},
        {"kind: a\nkind: b\n", "duplicate field `kind`"},
        {"clusters:\n- name: x\n  cluster: ~\n", "invalid type: unit value, expected struct ClusterData"},
        {"clusters:\n- 5\n", "invalid type: integer `5`, expected struct ClusterEntry"},
        {"clusters:\n- name: x\n  cluster: {server: s, server: t}\n", "duplicate field `server`"},
        {"contexts:\n- name: x\n  context: []\n", "expected struct ContextData"},
        {"contexts:\n- true\n", "invalid type: boolean `true`, expected struct ContextEntry"},
        {"users:\n- 1.5\n", "invalid type: floating point `1.5`, expected struct UserEntry"},
        {"users:\n- name: x\n  user: {a: 1, a: 2}\n", "duplicate entry"},
        {"users:\n- name: x\n  user: {k: {0x10: a, 16: b}}\n", "duplicate entry with key integer `16`"},
        {"users:\n- name: x\n  user: {? [a, {b: 1, c: 2}] : x, ? [a, {c: 2, b: 1}] : y}\n", "duplicate entry"},
        {"x: [{a: 1, 'a': 2}]\n", "duplicate entry"},
        // Keys told apart through keys of keys; the first mapping in
        // document order that repeats a key is the one named, the holder
        // before the keys it holds.
        {"x: {? {? {k: v} : v} : a, ? {? {k: v} : v} : b}\n", "x: duplicate entry with key map at line 1 column 29"},
        {"x: {? {a: 1, a: 1} : v, ? {a: 1, a: 1} : w}\n", "x: duplicate entry with key map at line 1 column 27"},
        {"x: {? {a: 1, a: 2} : v}\n", "x: duplicate entry with key string \"a\" at line 1 column 14"},
        {"x: [{a: 1}, {c: 1, c: 2}]\ny: {d: 1, d: 2}\n",
         "x: duplicate entry with key string \"c\" at line 1 column 20"},
        {"current-context: [a]\n", "invalid type: sequence, expected a string"},
        {"? [a]\n: b\n", "invalid type: sequence, expected field identifier"},
        {"a: *nowhere\n", "unknown anchor"},
        {"a: [\n", "line"},
        {"a: 1\nb: [\n", "line"},
        {"a: \"\xff\"\n", "invalid"},
    };
    // Messages are matched as substrings. Repeated keys are found by value, not by spelling: 0x10
    // and 16 are the same integer key, and two mappings holding the same pairs in another order
    // are the same key. A quoted 'null' or '' given for clusters is a string and is refused,
    // unlike a plain null.
    for (const auto& c : cases) {
        auto config = parse_kubeconfig(c.yaml);
        ASSERT_FALSE(config.has_value()) << c.yaml;
        EXPECT_NE(config.error().message().find(c.message), std::string::npos) << c.yaml << "\n"
                                                                               << config.error().message();
    }
}

TEST(KubeconfigYaml, ErrorsSayWhere) {
    auto config = parse_kubeconfig("apiVersion: v1\nclusters:\n- name: a\n  cluster:\n    server: [a]\n");
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error().message(),
              "clusters[0].cluster.server: invalid type: sequence, expected a string at line 5 column 13");
}

// kubectl reads a key an entry lacks as empty, lists the entry and keeps
// it; so does this reader, and the entry is written back as kubectl reads it.
TEST(KubeconfigYaml, EntriesLackingKeysReadAsKubectlReadsThem) {
    struct Case {
        const char* label;
        const char* yaml;
        KubeConfig expected;
    };
    // Each builder returns a config holding just one entry, with every other field left at its
    // default.
    const auto context = [](std::string name, std::string cluster, std::string user) {
        KubeConfig config;
        config.contexts.push_back(
            ContextEntry{std::move(name), ContextData{std::move(cluster), std::move(user), {}, {}}});
        return config;
    };
    const auto cluster = [](std::string name, std::string server) {
        KubeConfig config;
        config.clusters.push_back(ClusterEntry{std::move(name), ClusterData{std::move(server), {}, {}}});
        return config;
    };
    // A user entry without a body holds a null value, not an empty mapping.
    KubeConfig user_without_body;
    user_without_body.users.push_back(UserEntry{"x", yaml::Value::null()});
    const Case cases[] = {
        {"a context without a user", "contexts:\n- name: x\n  context: {cluster: c}\n", context("x", "c", "")},
        {"a context without a cluster", "contexts:\n- name: x\n  context: {user: u}\n", context("x", "", "u")},
        {"an empty context", "contexts:\n- name: x\n  context:\n", context("x", "", "")},
        {"a context entry without its body", "contexts:\n- name: x\n", context("x", "", "")},
        {"a context without a name", "contexts:\n- context: {cluster: c, user: u}\n", context("", "c", "u")},
        {"a cluster without a server", "clusters:\n- name: x\n  cluster:\n", cluster("x", "")},
        {"a cluster entry without a name or body", "clusters:\n- {}\n", cluster("", "")},
        {"an empty cluster entry", "clusters:\n-\n", cluster("", "")},
        {"a user entry without its body", "users:\n- name: x\n", user_without_body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const KubeConfig config = read(c.yaml);
        EXPECT_EQ(config, c.expected);
        expect_stable(config);
    }
    // A key given twice is still refused, present or not elsewhere.
    auto twice = parse_kubeconfig("contexts:\n- name: x\n  context: {user: u, user: v}\n");
    ASSERT_FALSE(twice.has_value());
    EXPECT_NE(twice.error().message().find("duplicate field `user`"), std::string::npos) << twice.error().message();
}

TEST(KubeconfigYaml, NestingAndAliasExpansionAreBounded) {
    // A flow sequence nested 500 deep is refused.
    std::string deep = "a: " + std::string(500, '[') + std::string(500, ']') + "\n";
    EXPECT_FALSE(parse_kubeconfig(deep).has_value());

    // a holds ten scalars, and each of b through h lists the previous anchor ten times. h alone
    // would therefore expand to ten to the eighth scalars, and the parser must refuse it rather
    // than build it.
    std::string bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n";
    for (char name = 'b'; name <= 'h'; ++name)
        bomb += fmt::format("{0}: &{0} [*{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}, *{1}]\n", name, name - 1);
    auto config = parse_kubeconfig(bomb);
    ASSERT_FALSE(config.has_value());
}

TEST(KubeconfigYaml, KeysMatchExactlyAndExtraKeysGoInByteOrder) {
    // Known keys match exactly: 'Kind' becomes an extra key, while the quoted 'kind' is the field.
    // A repeated extra key keeps its later value, whereas a repeated known field is refused.
    // Extras are written in byte order, '1' before 'K' before 'a' before 'z', and the integer key
    // 1 is written quoted.
    const KubeConfig config = read("zeta: 1\nKind: K\n'kind': Config\n1: one\nalpha: [a, b]\nalpha: later\n");
    EXPECT_EQ(config.kind, "Config");
    ASSERT_EQ(config.extra.size(), 4u);
    EXPECT_EQ(config.extra.at("alpha").text, "later");
    EXPECT_EQ(write(config),
              "apiVersion: ''\nkind: Config\nclusters: []\ncontexts: []\nusers: []\n"
              "current-context: ''\n'1': one\nKind: K\nalpha: later\nzeta: 1\n");
}

TEST(KubeconfigYaml, EntryRecordsDropUnknownKeysAndKeepDuplicateNames) {
    // Unknown keys beside name and cluster in an entry record are dropped, even when they repeat.
    // Unknown keys inside the cluster body are kept and written sorted, x-a before x-b. Two
    // clusters with the same name are both kept, in order.
    const KubeConfig config = read(
        "clusters:\n"
        "- name: a\n  extension: 1\n  extension: 2\n  cluster: {server: s1, x-b: 2, x-a: 1}\n"
        "- name: a\n  cluster: {server: s2}\n");
    ASSERT_EQ(config.clusters.size(), 2u);
    EXPECT_EQ(config.clusters[1].cluster.server, "s2");
    const std::string text = write(config);
    EXPECT_EQ(text.find("extension"), std::string::npos);
    EXPECT_NE(text.find("    server: s1\n    x-a: 1\n    x-b: 2\n"), std::string::npos) << text;
    expect_stable(config);
}

// Generic values keep their scalars as written: a plain `yes` or `0123`
// means the same to every reader afterwards, and a quoted one stays quoted.
TEST(KubeconfigYaml, UserBodiesKeepScalarTextStyleOrderAndTags) {
    const char* text =
        "users:\n"
        "- name: u\n"
        "  user:\n"
        "    zeta: yes\n"
        "    alpha: 0123\n"
        "    quoted: 'true'\n"
        "    double: \"x\\ty\"\n"
        "    empty:\n"
        "    tilde: ~\n"
        "    exec:\n"
        "      command: aws\n"
        "      args: [eks, get-token, --cluster-name, dev]\n"
        "      env: []\n"
        "    tagged: !custom {k: v}\n"
        "    block: |\n"
        "      line one\n"
        "      line two\n";
    const KubeConfig config = read(text);
    const std::string written = write(config);
    // A key with no value is written as null, while ~ keeps its own spelling.
    EXPECT_NE(written.find("    zeta: yes\n    alpha: 0123\n    quoted: 'true'\n    double: \"x\\ty\"\n"
                           "    empty: null\n    tilde: ~\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("tagged: !custom"), std::string::npos) << written;
    EXPECT_NE(written.find("block: |\n      line one\n      line two\n"), std::string::npos) << written;
    expect_stable(config);

    // A user key with nothing after it reads as null and is written as 'user: null'.
    const KubeConfig null_user = read("users:\n- name: u\n  user:\n");
    EXPECT_NE(write(null_user).find("  user: null\n"), std::string::npos);
    expect_stable(null_user);
}

TEST(KubeconfigYaml, EqualityIsSemantic) {
    // User bodies are generic values. Mappings ignore key order, integers compare by value across
    // bases, and quoted and plain strings are equal. A string against an integer, an integer
    // against a float, a different sequence order and an added tag all make values differ.
    auto user = [](const std::string& body) { return read("users:\n- name: u\n  user: " + body + "\n").users.at(0); };
    EXPECT_EQ(user("{a: 1, b: [x, y]}"), user("{b: [x, y], a: 1}"));
    EXPECT_EQ(user("{a: 0x10}"), user("{a: 16}"));
    EXPECT_EQ(user("{a: .nan}"), user("{a: .NaN}"));
    EXPECT_EQ(user("{a: 'x'}"), user("{a: x}"));
    EXPECT_EQ(user("{a: ~}"), user("{a: null}"));
    EXPECT_FALSE(user("{a: '1'}") == user("{a: 1}"));
    EXPECT_FALSE(user("{a: 1}") == user("{a: 1.0}"));
    EXPECT_FALSE(user("[x, y]") == user("[y, x]"));
    EXPECT_FALSE(user("!t {a: 1}") == user("{a: 1}"));

    // The key that finds repeated mapping keys agrees with == on every pair.
    const char* const bodies[] = {
        "null",
        "~",
        "''",
        "true",
        "True",
        "false",
        "1",
        "01",
        "0x1",
        "+1",
        "1.0",
        "1e0",
        "-0.0",
        "0.0",
        ".nan",
        ".NaN",
        ".inf",
        "-.inf",
        "'1'",
        "a",
        "'a'",
        "!t a",
        "[a, b]",
        "[b, a]",
        "[[a], b]",
        "[a, [b]]",
        "{a: 1, b: 2}",
        "{b: 2, a: 1}",
        "{a: 1}",
        "{'1': a}",
        "{1: a}",
        "123456789012345678901234567890123456789",
    };
    // Every ordered pair is checked, each body against itself included, so equality_key, which
    // finds repeated keys, splits values exactly as == does. The 39-digit integer covers a number
    // too large for 64 bits.
    for (const char* a : bodies) {
        for (const char* b : bodies) {
            const yaml::Value x = user(a).user;
            const yaml::Value y = user(b).user;
            EXPECT_EQ(x == y, yaml::equality_key(x) == yaml::equality_key(y)) << a << " / " << b;
        }
    }

    auto cluster = [](const std::string& body) {
        return read("clusters:\n- name: c\n  cluster: " + body + "\n").clusters.at(0);
    };
    // Cluster bodies compare their extra keys without regard to order, and an empty CA data string
    // differs from having no CA data.
    EXPECT_EQ(cluster("{server: s, x: 1}"), cluster("{x: 1, server: s}"));
    EXPECT_FALSE(cluster("{server: s, x: 1}") == cluster("{server: s, x: 2}"));
    EXPECT_FALSE(cluster("{server: s}") == cluster("{server: s, certificate-authority-data: ''}"));
}

}  // namespace
}  // namespace zelk::commands::kubernetes
