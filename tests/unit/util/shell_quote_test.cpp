#include "util/shell_quote.hpp"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "util/process.hpp"

namespace zelk::util {
namespace {

// Every word a shell must not read differently, and plain ones that must
// print unchanged.
const std::vector<std::string> hostile_words = {
    "",
    "two words",
    "it's",
    "'",
    "''",
    "$(touch /tmp/zelk-pwned)",
    "`id`",
    "$HOME",
    "${X:-y}",
    "a;b",
    "a&&b",
    "a|b",
    "a>b",
    "<in",
    "*",
    "?",
    "[ab]",
    "{a,b}",
    "~",
    "~/.kube/config",
    "a=~/x",
    "#comment",
    "!1",
    "back\\slash",
    "tab\there",
    "new\nline",
    "\"dq\"",
    "caf\xC3\xA9",
    "-",
    "--opt=value",
    "=ls",
    "a==ls",
    "x=a:=ls",
    "^x^y",
    "a#b",
    "@(x)",
    // fish reads a backslash before a quote or a backslash as an escape
    // even in single quotes, and "%self" as its process id.
    "x\\' ; touch M ; echo \\",
    "a\\\\b",
    "\\",
    "\\'",
    "'\\",
    "%self",
    "%",
    "a%self",
};

// Every printable ASCII character alone, opening a word and inside one: the
// characters left bare are read literally by every shell, wherever they stand.
std::vector<std::string> every_character_in_every_place() {
    std::vector<std::string> words;
    for (char c = ' '; c <= '~'; ++c) {
        const std::string one(1, c);
        for (const std::string& word : {one, one + "self", "x" + one + "x", "x" + one, one + one})
            words.push_back(word);
    }
    return words;
}

TEST(ShellQuote, PlainWordsPrintUnchanged) {
    for (const char* word : {"ubuntu@10.0.0.1", "ubuntu@gpu-run-1.example", "nvidia-smi", "-L", "--node=1",
                             "/home/u/.ssh/id_ed25519", "a,b:c%d+e_f", "KEY=value", "a=b=c", "quorvan:dev", "0"}) {
        EXPECT_EQ(shell_quote(word), word);
    }
}

TEST(ShellQuote, QuotedFormsAreSingleQuotes) {
    EXPECT_EQ(shell_quote(""), "''");
    EXPECT_EQ(shell_quote("two words"), "'two words'");
    EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
    // A backslash, as a quote, is written escaped between quoted runs, and
    // every run keeps its quotes.
    EXPECT_EQ(shell_quote("back\\slash"), "'back'\\\\'slash'");
    EXPECT_EQ(shell_quote("x\\' ; touch M ; echo \\"), "'x'\\\\''\\'' ; touch M ; echo '\\\\''");
    EXPECT_EQ(shell_quote("'"), "''\\'''");
    // fish's process expansion, at the start only.
    EXPECT_EQ(shell_quote("%self"), "'%self'");
    EXPECT_EQ(shell_quote("a%self"), "a%self");
    // zsh's "=" expansion: at the start, and where MAGIC_EQUAL_SUBST reads one.
    EXPECT_EQ(shell_quote("=ls"), "'=ls'");
    EXPECT_EQ(shell_quote("a==ls"), "'a==ls'");
    EXPECT_EQ(shell_quote("x=a:=ls"), "'x=a:=ls'");
    EXPECT_EQ(fmt::format("[{}]", PrintedCommand({"mkdir"}, {"", "it's"})), "[mkdir '' 'it'\\''s']");
}

TEST(PrintedCommand, OperandsThatLookLikeOptionsFollowTheEndOfOptions) {
    struct Case {
        const char* label;
        std::vector<std::string> program;
        std::vector<std::string> operands;
        const char* printed;
    };
    const Case cases[] = {
        {"plain name", {"zelk", "ssh"}, {"gpu-run"}, "zelk ssh gpu-run"},
        {"long option name", {"zelk", "ssh"}, {"--help"}, "zelk ssh -- --help"},
        {"short option name", {"zelk", "instance", "info"}, {"-itouch"}, "zelk instance info -- -itouch"},
        {"lone hyphen", {"zelk", "ssh"}, {"-"}, "zelk ssh -- -"},
        {"quoted name starting with a hyphen", {"zelk", "ssh"}, {"-a b"}, "zelk ssh -- '-a b'"},
        {"equals name", {"zelk", "ssh"}, {"=ls"}, "zelk ssh '=ls'"},
        {"option of the program kept before", {"mkdir", "-m", "700"}, {"-p"}, "mkdir -m 700 -- -p"},
        {"plain folder", {"mkdir", "-m", "700"}, {"/tmp/x"}, "mkdir -m 700 /tmp/x"},
        // The mode is an operand too: "--" before it is where every chmod
        // stops reading options, also one that does not reorder its words.
        {"mode and folder", {"chmod"}, {"go-w", "-x"}, "chmod -- go-w -x"},
        {"mode and plain folder", {"chmod"}, {"+t", "/tmp/x"}, "chmod +t /tmp/x"},
        {"option value", {"kubectl", "version", "--context", "-x"}, {}, "kubectl version --context -x"},
        {"no operands", {"kubectl", "version"}, {}, "kubectl version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PrintedCommand(c.program, c.operands).text(), c.printed);
    }
}

TEST(PrintedCommand, ArgumentVectorPrintsWordForWord) {
    EXPECT_EQ(PrintedCommand::as_run({"ssh", "ubuntu@h", "echo", "$HOME"}).text(), "ssh ubuntu@h echo '$HOME'");
    EXPECT_EQ(PrintedCommand::as_run({"ssh", "-i", "-k", "ubuntu@h", "-V"}).text(), "ssh -i -k ubuntu@h -V");
}

std::vector<std::string> split_at_nul(const std::string& bytes) {
    std::vector<std::string> words;
    std::string current;
    for (char c : bytes) {
        if (c == '\0') {
            words.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return words;
}

// The shells a user pastes into, with the options that widen what zsh and
// bash expand (fish has none that would). History needs an interactive
// shell: the end-to-end tests read lines there.
TEST(ShellQuote, ShellsReadEveryWordBackUnchanged) {
    std::vector<std::string> words = hostile_words;
    for (auto& word : every_character_in_every_place()) words.push_back(std::move(word));
    // A word mixing all of them at once.
    std::string all;
    for (const auto& word : hostile_words) all += word;
    words.push_back(all);

    std::vector<std::string> line{"printf", "%s\\0"};
    line.insert(line.end(), words.begin(), words.end());
    const std::string text = PrintedCommand::as_run(line).text();
    const std::vector<std::vector<std::string>> shells = {
        {"/bin/sh", "-c", text},
        {"bash", "--norc", "--noprofile", "-O", "extglob", "-c", text},
        {"zsh", "-f", "-o", "extendedglob", "-o", "kshglob", "-o", "magicequalsubst", "-o", "rcquotes", "-c", text},
        {"fish", "--no-config", "-c", text},
    };
    for (const auto& shell : shells) {
        SCOPED_TRACE(shell[0]);
        SpawnOptions options;
        options.argv = shell;
        options.stdout_mode = Stdio::Capture;
        options.stderr_mode = Stdio::Capture;
        auto result = run(options);
        ASSERT_TRUE(result) << result.error().message();
        ASSERT_TRUE(result->status.success()) << result->stderr_bytes;
        EXPECT_EQ(split_at_nul(result->stdout_bytes), words);
    }
}

}  // namespace
}  // namespace zelk::util
