/*
 * Checks that every message quoting text from a fetched kubeconfig shows it through
 * `quoted_excerpt` or `visible_excerpt`, cut at the shared `shown_text_limit` and followed by a
 * count of the bytes left out. The first test pins where each excerpt cuts, unit by unit of its
 * escaped form. It also checks that under the limit each excerpt equals fmt's debug form or
 * `term::visible`. The second test feeds a text four times the limit into refusals, warnings, a
 * change summary and a merge check, and compares each whole message, so a message that quotes the
 * text uncut fails on both content and size.
 */
#include <functional>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "commands/kubernetes/kubeconfig/credentials.hpp"
#include "commands/kubernetes/kubeconfig/fetched_refusals.hpp"
#include "commands/kubernetes/kubeconfig/fetched_text.hpp"
#include "commands/kubernetes/kubeconfig/merge_check.hpp"
#include "commands/kubernetes/kubeconfig/rename.hpp"
#include "kubeconfig_text.hpp"
#include "support/text_excerpt.hpp"
#include "term/outside_text.hpp"
#include "yaml/composer.hpp"

namespace zelk::commands::kubernetes {
namespace {

// Most expected excerpts below are built from this limit, while the counts past a crossing unit
// are fixed numbers that depend only on that unit and the tail.
constexpr std::size_t limit = quorvan::support::shown_text_limit;

// A run of `x` shows as itself in both escaped forms, one byte each, so `fill(n)` takes exactly n
// bytes of any excerpt.
std::string fill(std::size_t bytes) { return std::string(bytes, 'x'); }

// A quote is whole up to the limit, counted in bytes of its escaped form
// between the quotes, and past it cut before the first unit that would
// cross it: an escape of fmt's debug form, or a character of several bytes.
// A text shown without quotes is cut between the units of `term::visible`,
// as a child's complaint is; its start is kept while the rest is counted.
TEST(KubeconfigFetchedText, CutBetweenUnitsOfItsEscapedForm) {
    // With 1000 bytes after the crossing unit, each count of left-out bytes is 1000 plus the size
    // of that unit's shown form. For example, `\x1b` is shown as four bytes, so at limit − 2 it
    // would reach limit + 2, is cut before, and leaves 4 + 1000 = 1004. An escaped backslash of
    // two bytes at limit − 1 leaves 1002.
    const std::string tail(1000, 't');
    // Each case carries the excerpt function to run, so quoted and unquoted cutting share one
    // table.
    struct Case {
        const char* name;
        std::string (*excerpt)(std::string_view);
        std::string text;
        std::string expected;
    } const cases[] = {
        {"quoted, short", quoted_excerpt, "a\x1b\"b\\\n\xe2\x80\x8b", R"("a\x1b\"b\\\n\u200b")"},
        {"quoted, exactly the limit", quoted_excerpt, fill(limit - 4) + "\x07", '"' + fill(limit - 4) + "\\x07\""},
        {"quoted, an escape across the limit", quoted_excerpt, fill(limit - 2) + "\x1b" + tail,
         '"' + fill(limit - 2) + "\"... (1004 more bytes)"},
        {"quoted, an escaped backslash across the limit", quoted_excerpt, fill(limit - 1) + "\\" + tail,
         '"' + fill(limit - 1) + "\"... (1002 more bytes)"},
        {"quoted, a long escape across the limit", quoted_excerpt, fill(limit - 9) + "\xf3\xa0\x80\x81" + tail,
         '"' + fill(limit - 9) + "\"... (1010 more bytes)"},
        {"quoted, a character across the limit", quoted_excerpt, fill(limit - 1) + "\xc3\xa9" + tail,
         '"' + fill(limit - 1) + "\"... (1002 more bytes)"},
        {"quoted, escapes far past the limit counted as shown", quoted_excerpt, fill(limit) + std::string(10, '\x7f'),
         '"' + fill(limit) + "\"... (40 more bytes)"},
        {"visible, short", visible_excerpt, "https://h\x1b[2J\xe2\x80\x8b:6443", "https://h\\x1b[2J\\u200b:6443"},
        {"visible, a pair across the limit", visible_excerpt, fill(limit - 8) + "\xf3\xa0\x80\x81" + tail,
         fill(limit - 8) + "... (1012 more bytes)"},
        {"visible, escapes far past the limit counted as shown", visible_excerpt, fill(limit) + std::string(10, '\x7f'),
         fill(limit) + "... (40 more bytes)"},
    };
    for (const auto& c : cases) {
        // The case name goes with each failure, since the texts run to the limit and their own
        // dump would be unreadable.
        EXPECT_EQ(c.excerpt(c.text), c.expected) << c.name;
    }
    // Under the limit, each is the form messages always showed; also a text
    // of nothing but the escapes that take the most bytes for each of its.
    for (const std::string& text : {std::string("a\x1b\"b\xff\xe2\x80\x8b"), fill(limit - 4) + "\x07",
                                    std::string(100, '\xff'), std::string(100, '\x01'), std::string(1, '\0')}) {
        // Below the limit the excerpt is exactly the debug form, quotes included, so cutting adds
        // nothing to short texts.
        EXPECT_EQ(quoted_excerpt(text), fmt::format("{:?}", text));
        // The unquoted excerpt likewise equals `term::visible` whole when nothing is cut,
        // including the lone NUL byte.
        EXPECT_EQ(visible_excerpt(text), term::visible(text));
    }
}

// A fetched text several times the limit, wherever a message quotes it,
// shows its first 64 KiB and counts the rest. (Four times is enough to show
// an unbounded quote by its size alone; megabytes only made the test slow.)
TEST(KubeconfigFetchedText, EveryMessageQuotesAFetchedTextCutToAnExcerpt) {
    // At four times the limit, the excerpt shows `limit` bytes and counts 3 × limit more, so any
    // uncut quote alone exceeds the 3 × limit size check at the end.
    const std::string big(4 * limit, 'n');
    // The count is the text's own bytes past the limit, 3 × limit here, because `n` shows as one
    // byte in either form.
    const std::string left_out = fmt::format("... ({} more bytes)", big.size() - limit);
    const std::string quoted = '"' + std::string(limit, 'n') + '"' + left_out;
    const std::string visible = std::string(limit, 'n') + left_out;
    // Every refusal wraps its reason in the same sentence, so the cases spell out only the part
    // that names the entry.
    const auto refused = [](const std::string& what) {
        return "The cluster's kubeconfig was refused: " + what + ". Nothing was written or backed up.";
    };
    // An accepted check yields `accepted`, which matches no expected refusal, so a check that lets
    // the text through fails the comparison instead of reading `error()` from a success.
    const auto message = [](const Result<void>& checked) {
        return checked ? std::string("accepted") : checked.error().message();
    };
    // As with `read`, a document that does not compose throws and ends the test with a report,
    // rather than letting the case work on an empty result.
    const auto document = [](const std::string& text) {
        auto composed = yaml::compose_first_document(text);
        if (!composed) throw std::runtime_error(composed.error().message());
        return std::move(*composed);
    };
    // A defined user `u`, so the context below fails only for its missing cluster.
    const std::string user = "users:\n- name: u\n  user: {token: t}\n";
    // Left open after `exec: ` so a case can append its own flow mapping.
    const std::string exec = "users:\n- name: u\n  user:\n    exec: ";

    struct Case {
        const char* name;
        std::function<std::string()> said;
        std::string expected;
    } const cases[] = {
        {"a proxied cluster's name",
         [&] {
             return message(refuse_proxied_clusters(read("clusters:\n- name: " + big +
                                                         "\n  cluster: {server: s, "
                                                         "proxy-url: 'http://p'}\n")));
         },
         refused("cluster " + quoted +
                 " sets `proxy-url` (kubectl would send its requests, credentials included, through the proxy it "
                 "names instead of straight to the cluster)")},
        {"a user naming a local file",
         [&] {
             return message(refuse_local_file_fields(read("users:\n- name: " + big + "\n  user: {tokenFile: /x}\n")));
         },
         refused("user " + quoted +
                 " sets `tokenFile`, which names a file on this machine (kubectl would read that file and send it to "
                 "the cluster)")},
        {"a context naming a missing cluster",
         [&] {
             return message(refuse_missing_entries(
                 read("contexts:\n- name: c\n  context: {cluster: " + big + ", user: u}\n" + user)));
         },
         refused("context \"c\" names the cluster " + quoted +
                 ", which the file does not define (the context would use what your own kubeconfig holds instead)")},
        {"a cluster without a server",
         [&] {
             return message(refuse_clusters_without_server(read("clusters:\n- name: " + big + "\n  cluster: {}\n")));
         },
         refused("cluster " + quoted +
                 " has no server (kubectl would send its requests unencrypted to http://localhost:8080)")},
        {"a server whose port is a long run of digits",
         [&] {
             return message(refuse_unreadable_servers(read(
                 "clusters:\n- name: k\n  cluster: {server: 'https://h:" + std::string(big.size(), '9') + "'}\n")));
         },
         refused(fmt::format("cluster \"k\" has the server \"https://h:{}\"... ({} more bytes), which does not read as "
                             "a URL (its port is not between 1 and 65535)",
                             std::string(limit - 10, '9'), big.size() + 10 - limit))},
        {"the name every entry would take",
         [&] { return message(refuse_entries_sharing_a_name(read(user + "- name: v\n  user: {token: t}\n"), big)); },
         refused("it defines 2 users, which would all be named " + quoted +
                 ", and kubectl refuses two users of one name")},
        {"the context no file defines", [&] { return message(refuse_undefined_context(nullptr, KubeConfig{}, big)); },
         refused("it defines no context, and your kubeconfig has no context " + quoted +
                 " to keep (it would become the current context without being defined)")},
        {"a merge key in a named entry under a long key",
         [&] {
             // The long key also appears in the path to the merge key, where it is shortened to
             // its first 64 bytes and `...`, a cut apart from the excerpt limit.
             return message(refuse_merge_keys(
                 document("users:\n- name: " + big + "\n  user:\n    ? " + big + "\n    : {<<: {}}\n")));
         },
         refused("user " + quoted + " holds a YAML merge key at users[0].user." + std::string(64, 'n') +
                 "....<< (line 5 column 8), which kubectl would expand into fields that zelk has not checked")},
        {"a collection as a key in a named entry",
         [&] { return message(refuse_collection_keys(document("clusters:\n- name: " + big + "\n  ? [a]\n  : b\n"))); },
         refused("cluster " + quoted +
                 " holds a sequence as a key in clusters[0] (line 3 column 5), which kubectl "
                 "cannot read")},
        {"an exec command and its argument",
         [&] {
             // The command and its argument are each a quoted excerpt, cut on its own.
             return format_credential_program_warning(
                 credential_programs(read(exec + "{command: " + big + ", args: [" + big + "]}\n")), "quorvan:dev");
         },
         "Warning: The cluster's kubeconfig has kubectl run a program for its credentials:\n  exec " + quoted + " " +
             quoted +
             "\nzelk has not run it, so the kubeconfig was not validated. Check the program, then run `kubectl "
             "version --context quorvan:dev` yourself.\n"},
        {"an auth provider's name and its issuer's host",
         [&] {
             // The expected count is big.size() + 5 − limit and the quote starts with `n`, so the
             // quoted text is big plus the 5 bytes of `:8443`; the scheme and `/x` are not part of
             // it.
             const auto programs =
                 credential_programs(read("users:\n- name: u\n  user:\n    auth-provider: {name: " + big +
                                          ", config: {idp-issuer-url: 'https://" + big + ":8443/x'}}\n"));
             // Any number of programs other than one shows as a text that matches no expected
             // message.
             return programs.size() == 1 ? programs[0] : "not one program";
         },
         fmt::format("auth-provider {} (kubectl would contact \"{}\"... ({} more bytes))", quoted,
                     std::string(limit, 'n'), big.size() + 5 - limit)},
        {"the servers of a conflict",
         [&] {
             KubeConfigEntrySet old_side;
             old_side.cluster = ClusterEntry{"quorvan:dev", ClusterData{"https://h:6443/" + big, {}, {}}};
             return format_kubeconfig_changes(old_side, old_side);
         },
         fmt::format("  Old cluster server: https://h:6443/{0}... ({1} more bytes)\n"
                     "  New cluster server: https://h:6443/{0}... ({1} more bytes)\n",
                     std::string(limit - 15, 'n'), big.size() + 15 - limit)},
        {"an entry kubectl's merge lost",
         [&] {
             const KubeConfig local = read("users:\n- name: " + big + "\n  user: {token: t}\n");
             // A local user that the merged result does not hold is reported as lost, in a message
             // with no refusal sentence around it.
             return message(check_merged_kubeconfig(&local, KubeConfig{}, KubeConfig{}));
         },
         "kubectl's merge lost the user " + quoted + " of the local kubeconfig; the kubeconfig was left unchanged"},
    };
    for (const auto& c : cases) {
        const std::string said = c.said();
        // The size check catches an uncut quote without relying on the exact wording.
        EXPECT_LT(said.size(), 3 * limit) << c.name;
        EXPECT_EQ(said, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zelk::commands::kubernetes
