// Argument vectors that end in help or a usage error: the kind (which picks
// stdout/0 or stderr/2 at the caller) and the parts of the message that matter.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/parse_cli.hpp"
#include "command_table.hpp"

namespace zelk::cli {
namespace {

using Argv = std::vector<std::string>;
using Kind = ParseError::Kind;

// One expected failure of parse_cli: the argument vector to parse, the kind of result it must
// report, substrings that must each appear in the message, and substrings that must not. Because
// absent has a default, most cases list only the first three fields.
struct ErrorCase {
    // Full vector, including the program name as element zero; the ProgramName cases vary only
    // that element and expect the usage line to show its file-name part.
    Argv argv;
    Kind kind;
    // Each entry is searched for on its own over the whole message, so this checks presence only,
    // not order between entries; ListsInDefinitionOrder checks order.
    std::vector<std::string> contains;
    // The empty default lets brace initialization leave this field out; cases fill it when a part
    // must not leak in, such as "error:" on a bare group or the raw "\xff" byte.
    std::vector<std::string> absent = {};
};

// Renders the words in brackets, so {"zelk", "", "a b"} becomes "[zelk][][a b]". Empty words and
// words holding blanks stay visible in the SCOPED_TRACE output of a failing case.
std::string join(const Argv& argv) {
    std::string out;
    for (const auto& w : argv) out += "[" + w + "]";
    return out;
}

// Value-parameterized fixture. Each INSTANTIATE_TEST_SUITE_P below feeds its list of ErrorCase
// values into ReportsKindAndMessage, giving one named test per case.
class ParseCliErrors : public ::testing::TestWithParam<ErrorCase> {};

// Parses the case's argv against command_table() and requires a failure with the expected kind, a
// message ending in exactly one newline, every wanted part, and none of the unwanted parts.
TEST_P(ParseCliErrors, ReportsKindAndMessage) {
    const auto& c = GetParam();
    // Labels every failure below with the bracketed argv, so a failing case among many can be told
    // apart.
    SCOPED_TRACE(join(c.argv));
    auto parsed = parse_cli(zelk::command_table(), c.argv);
    // ASSERT ends the case here if parsing succeeded, because every later line reads error().
    ASSERT_FALSE(parsed.has_value());
    const auto& e = parsed.error();
    // Streams the message so that a wrong kind also shows the text that came with it.
    EXPECT_EQ(e.kind, c.kind) << e.message;
    // Fatal so that back() on the next line is never called on an empty string.
    ASSERT_FALSE(e.message.empty());
    EXPECT_EQ(e.message.back(), '\n');
    // Together with the previous check, this means the message ends in one newline and no blank
    // line. For example "Usage: x\n" passes, but "Usage: x\n\n" fails here.
    EXPECT_NE(e.message.substr(e.message.size() - 2), "\n\n") << e.message;
    // On a miss, the output names the missing part and prints the whole message for comparison.
    for (const auto& part : c.contains)
        EXPECT_NE(e.message.find(part), std::string::npos) << "missing: " << part << "\n" << e.message;
    // These are the parts that must not occur. For example, "error:" must be absent when a bare
    // group answers with its help as a usage error.
    for (const auto& part : c.absent)
        EXPECT_EQ(e.message.find(part), std::string::npos) << "unwanted: " << part << "\n" << e.message;
}

// Closing tail expected on usage errors. It begins with the blank line that follows the usage
// line, so cases append it directly after "Usage: ..." text. Its last "\n" is the single trailing
// newline that ReportsKindAndMessage requires.
const std::string kTry = "\n\nFor more information, try '--help'.\n";

// Cases that must yield Kind::Help: -h and --help, the help subcommand at the root, inside a group
// or naming a leaf, help for help (whose text must not offer --help), and help inside combined
// short flags such as "-yh". Some cases check only the about and usage lines. Others pin whole
// option rows, including their padding and the [default: 1] and [possible values: ...] suffixes.
INSTANTIATE_TEST_SUITE_P(
    Help, ParseCliErrors,
    ::testing::Values(
        ErrorCase{{"zelk", "-h"}, Kind::Help, {"Quorvan CLI\n\nUsage: zelk [ARGS]... [COMMAND]\n"}},
        ErrorCase{{"zelk", "--help"}, Kind::Help, {"Usage: zelk [ARGS]... [COMMAND]\n"}},
        ErrorCase{{"zelk", "help"}, Kind::Help, {"Usage: zelk [ARGS]... [COMMAND]\n"}},
        ErrorCase{{"zelk", "help", "instance"}, Kind::Help, {"Usage: zelk instance <COMMAND>\n"}},
        ErrorCase{{"zelk", "help", "instance", "create"},
                  Kind::Help,
                  {"Create a new instance/bid\n\nUsage: zelk instance create [OPTIONS] "
                   "--instance-type <INSTANCE_TYPE> --region <REGION> "
                   "--max-price-per-hour <MAX_PRICE_PER_HOUR>\n"}},
        ErrorCase{{"zelk", "help", "help"},
                  Kind::Help,
                  {"Usage: zelk help [COMMAND]...\n", "[COMMAND]...  Print help for the subcommand(s)"},
                  {"--help"}},
        ErrorCase{{"zelk", "instance", "--help"}, Kind::Help, {"Usage: zelk instance <COMMAND>\n"}},
        ErrorCase{{"zelk", "instance", "help"}, Kind::Help, {"Usage: zelk instance <COMMAND>\n"}},
        ErrorCase{{"zelk", "instance", "help", "list"},
                  Kind::Help,
                  {"List instances/bids\n\nUsage: zelk instance list [OPTIONS]\n"}},
        ErrorCase{{"zelk", "instance", "list", "-h"},
                  Kind::Help,
                  {"  -s, --state <STATE>  Filter by status [possible values: allocated, pending, "
                   "open, starting, running, paused, preempting, completed, failed, cancelled]\n",
                   "      --limit <LIMIT>  Maximum number of bids to show\n"}},
        ErrorCase{{"zelk", "instance", "create", "--help"},
                  Kind::Help,
                  {"  -N, --num-instances <NUM_INSTANCES>            Number of instances in the bid "
                   "[default: 1]\n",
                   "  -n, --name <NAME> ", "      --k8s <K8S> "}},
        // Help wins over a missing required option; an earlier bad value wins over help.
        ErrorCase{{"zelk", "instance", "create", "-N", "1", "-h"}, Kind::Help, {"Usage: zelk instance create"}},
        ErrorCase{
            {"zelk", "instance", "delete", "-yh"}, Kind::Help, {"Usage: zelk instance delete [OPTIONS] [BID_NAME]\n"}},
        ErrorCase{{"zelk", "k8s", "-h"}, Kind::Help, {"Manage Kubernetes clusters\n\nUsage: zelk k8s <COMMAND>\n"}},
        ErrorCase{{"zelk", "k8s", "help", "ssh"},
                  Kind::Help,
                  {"Usage: zelk k8s ssh [OPTIONS] [CLUSTER] [COMMAND]...\n",
                   "  -i, --identity <IDENTITY>  Path to SSH identity file (auto-detected if omitted)\n"}},
        ErrorCase{{"zelk", "k8s", "update-kubeconfig", "--help"},
                  Kind::Help,
                  {"  [CLUSTER]  Cluster name or FID (interactive if omitted)\n",
                   "      --skip-validation      Skip validation with kubectl\n"}},
        ErrorCase{{"zelk", "ssh", "b1", "--help"},
                  Kind::Help,
                  {"Usage: zelk ssh [OPTIONS] [BID_NAME] [COMMAND]...\n",
                   "      --node <NODE>  Node index for multi-instance tasks"}},
        ErrorCase{{"zelk", "instance", "ssh", "-h"},
                  Kind::Help,
                  {"Usage: zelk instance ssh [OPTIONS] [BID_NAME] [COMMAND]...\n"}}));

// Group-level failures, all expected as Kind::Usage. A bare group answers with its about text and
// usage but no "error:" prefix. A misspelled subcommand gets a tip naming the close match. Unknown
// flags are echoed as given. A "--" after a group expects the requires-a-subcommand error, with
// the subcommands in definition order and help last. "help k8s lst" expects the k8s usage line
// rather than the root one.
INSTANTIATE_TEST_SUITE_P(
    Groups, ParseCliErrors,
    ::testing::Values(
        // A group on its own answers with its help, as a usage error.
        ErrorCase{{"zelk", "instance"},
                  Kind::Usage,
                  {"Manage compute instances (spot bids)\n\nUsage: zelk instance <COMMAND>\n"},
                  {"error:"}},
        ErrorCase{
            {"zelk", "k8s"}, Kind::Usage, {"Manage Kubernetes clusters\n\nUsage: zelk k8s <COMMAND>\n"}, {"error:"}},
        ErrorCase{{"zelk", "instance", "lst"},
                  Kind::Usage,
                  {"error: unrecognized subcommand 'lst'\n\n  tip: a similar subcommand exists: 'list'\n\n"
                   "Usage: zelk instance <COMMAND>" +
                   kTry}},
        ErrorCase{{"zelk", "k8s", "--bogus"}, Kind::Usage, {"error: unexpected argument '--bogus' found"}},
        ErrorCase{{"zelk", "k8s", "-x"}, Kind::Usage, {"error: unexpected argument '-x' found"}},
        ErrorCase{{"zelk", "instance", "--"},
                  Kind::Usage,
                  {"error: 'zelk instance' requires a subcommand but one was not provided\n"
                   "  [subcommands: list, create, delete, info, list-types, ssh, help]"}},
        ErrorCase{{"zelk", "help", "bogus"}, Kind::Usage, {"error: unrecognized subcommand 'bogus'"}},
        ErrorCase{{"zelk", "help", "k8s", "lst"},
                  Kind::Usage,
                  {"error: unrecognized subcommand 'lst'", "Usage: zelk k8s <COMMAND>"}}));

// Leaf-level argument failures. Missing required options are listed one per line, only the missing
// ones and in definition order. Other cases cover a surplus positional, an unknown long flag with
// a spelling tip, a bad value inside combined short flags ("-sx" fails on x before -q is seen),
// and a hyphen word after --node that is not taken as its value. Repeats are counted across
// spellings ("--node 1" then "--node=2"), as are values attached to flags, help included. Another
// case checks that an invalid byte is not echoed raw.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseCliErrors,
    ::testing::Values(
        ErrorCase{{"zelk", "instance", "create", "-r", "us-west1-b", "-m", "8"},
                  Kind::Usage,
                  {"error: the following required arguments were not provided:\n"
                   "  --instance-type <INSTANCE_TYPE>\n\nUsage: zelk instance create"}},
        ErrorCase{{"zelk", "instance", "create"},
                  Kind::Usage,
                  {"provided:\n  --instance-type <INSTANCE_TYPE>\n  --region <REGION>\n"
                   "  --max-price-per-hour <MAX_PRICE_PER_HOUR>\n\n"}},
        ErrorCase{{"zelk", "k8s", "info", "a", "b"},
                  Kind::Usage,
                  {"error: unexpected argument 'b' found\n\nUsage: zelk k8s info [OPTIONS] [CLUSTER]" + kTry}},
        ErrorCase{{"zelk", "instance", "list", "--jsn"},
                  Kind::Usage,
                  {"error: unexpected argument '--jsn' found\n\n  tip: a similar argument exists: '--json'"}},
        ErrorCase{{"zelk", "instance", "list", "extra"}, Kind::Usage, {"unexpected argument 'extra' found"}},
        ErrorCase{{"zelk", "instance", "list", "-sx", "-q"}, Kind::Usage, {"invalid value 'x' for '--state <STATE>'"}},
        ErrorCase{{"zelk", "instance", "delete", "-yq"}, Kind::Usage, {"unexpected argument '-q' found"}},
        // The bid name takes no hyphen words, so this is not a value.
        ErrorCase{{"zelk", "ssh", "-x"}, Kind::Usage, {"unexpected argument '-x' found"}},
        ErrorCase{{"zelk", "ssh", "--node"},
                  Kind::Usage,
                  {"error: a value is required for '--node <NODE>' but none was supplied"}},
        ErrorCase{{"zelk", "ssh", "--node", "-5"}, Kind::Usage, {"a value is required for '--node <NODE>'"}},
        ErrorCase{{"zelk", "k8s", "ssh", "c", "-i"}, Kind::Usage, {"a value is required for '--identity <IDENTITY>'"}},
        ErrorCase{{"zelk", "instance", "list", "--json", "--json"},
                  Kind::Usage,
                  {"error: the argument '--json' cannot be used multiple times"}},
        ErrorCase{{"zelk", "ssh", "--node", "1", "--node=2"},
                  Kind::Usage,
                  {"the argument '--node <NODE>' cannot be used multiple times"}},
        ErrorCase{{"zelk", "instance", "list", "--json=1"},
                  Kind::Usage,
                  {"error: unexpected value '1' for '--json' found; no more were expected"}},
        ErrorCase{{"zelk", "instance", "list", "--help=1"}, Kind::Usage, {"unexpected value '1' for '--help'"}},
        // Echoed words stay valid UTF-8.
        ErrorCase{{"zelk", "instance", "a\xff"}, Kind::Usage, {"unrecognized subcommand 'a\xEF\xBF\xBD'"}, {"\xff"}}));

// Builds an ssh case with the value joined to the flag in one word, so node_value("", ...) tests
// "--node=", an empty value, rather than a missing one. The expected text runs from the error line
// through the usage line to kTry. For example, "1.5" expects "error: invalid value '1.5' for
// '--node <NODE>': invalid digit found in string\n\nUsage: zelk ssh [OPTIONS] [BID_NAME]
// [COMMAND]...\n\nFor more information, try '--help'.\n".
ErrorCase node_value(std::string value, std::string reason) {
    return ErrorCase{{"zelk", "ssh", "--node=" + value},
                     Kind::Usage,
                     {"error: invalid value '" + value + "' for '--node <NODE>': " + reason +
                      "\n\nUsage: zelk ssh [OPTIONS] [BID_NAME] [COMMAND]..." + kTry}};
}

// Supplies -i and -r, so the price is the only faulty input. The expected text stops at "Usage:
// zelk instance create", because that usage line goes on to list the required options.
ErrorCase price_value(std::string value, std::string reason) {
    return ErrorCase{{"zelk", "instance", "create", "-i", "a", "-r", "r", "--max-price-per-hour=" + value},
                     Kind::Usage,
                     {"error: invalid value '" + value + "' for '--max-price-per-hour <MAX_PRICE_PER_HOUR>': " +
                      reason + "\n\nUsage: zelk instance create"}};
}

// Reason expected for prices that parse as numbers but lie outside 0 to 1000000. The cases using
// it are nan, infinities (also written with a "$" sign), 1e400 (beyond double range), -0.001 and
// 1000000.001.
const std::string kPriceRange = "not a price from 0 to 1000000 (USD per hour)";

// The --state value list as it follows an invalid-value line. The leading newline lets it be
// appended straight after the closing quote.
const std::string kStates =
    "\n  [possible values: allocated, pending, open, starting, running, paused, preempting, "
    "completed, failed, cancelled]";

// Value-parsing failures. Integer --node and --limit values fail on hex, decimals, leading blanks,
// emptiness and overflow in both directions. --num-instances must fall in the range its message
// states. Prices may carry the "$" shown in the help text: a lone "$" is expected to be reported
// like an empty value, while "$$8" and "$8/hr" are invalid literals. --state matching is
// case-sensitive ("Running" fails). Only a near miss such as "runing" gets a tip; "zzz" gets none.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseCliErrors,
    ::testing::Values(
        node_value("0x10", "invalid digit found in string"), node_value("1.5", "invalid digit found in string"),
        node_value(" 7", "invalid digit found in string"), node_value("", "cannot parse integer from empty string"),
        node_value("99999999999", "number too large to fit in target type"),
        node_value("-2147483649", "number too small to fit in target type"),
        ErrorCase{{"zelk", "instance", "list", "--limit", "x"},
                  Kind::Usage,
                  {"invalid value 'x' for '--limit <LIMIT>': invalid digit found in string"}},
        ErrorCase{{"zelk", "instance", "create", "-i", "a", "-r", "r", "-m", "8", "-N", "2147483648"},
                  Kind::Usage,
                  {"invalid value '2147483648' for '--num-instances <NUM_INSTANCES>'"}},
        price_value("$", "cannot parse float from empty string"),
        price_value("", "cannot parse float from empty string"), price_value("8.0.0", "invalid float literal"),
        price_value(" 8", "invalid float literal"), price_value("$$8", "invalid float literal"),
        price_value("$8/hr", "invalid float literal"),
        // Numbers that are no price a bid can carry.
        price_value("nan", kPriceRange), price_value("-inf", kPriceRange), price_value("$Infinity", kPriceRange),
        price_value("1e400", kPriceRange), price_value("-0.001", kPriceRange), price_value("1000000.001", kPriceRange),
        ErrorCase{{"zelk", "instance", "create", "-i", "a", "-r", "r", "-m", "8", "-N", "0"},
                  Kind::Usage,
                  {"error: invalid value '0' for '--num-instances <NUM_INSTANCES>': 0 is not in 1..=2147483647\n"
                   "\nUsage: zelk instance create"}},
        ErrorCase{{"zelk", "instance", "create", "-i", "a", "-r", "r", "-m", "8", "--num-instances=-2147483648"},
                  Kind::Usage,
                  {"invalid value '-2147483648' for '--num-instances <NUM_INSTANCES>': -2147483648 is not in "
                   "1..=2147483647\n"}},
        ErrorCase{{"zelk", "instance", "list", "-s", "Running"},
                  Kind::Usage,
                  {"error: invalid value 'Running' for '--state <STATE>'" + kStates}},
        ErrorCase{{"zelk", "instance", "list", "--state", "runing"},
                  Kind::Usage,
                  {"error: invalid value 'runing' for '--state <STATE>'" + kStates +
                   "\n\n  tip: a similar value exists: 'running'\n\nUsage: zelk instance list [OPTIONS]" + kTry}},
        ErrorCase{{"zelk", "instance", "list", "--state", "zzz"}, Kind::Usage, {kStates + "\n\nUsage:"}, {"tip:"}},
        ErrorCase{{"zelk", "instance", "create", "-i", "a", "-r", "r", "-m", "\xff"},
                  Kind::Usage,
                  {"error: invalid UTF-8 was detected in one or more arguments"}}));

// Tail shared by every delete conflict: blank line, delete usage line, then kTry.
const std::string kDeleteUsage = "\n\nUsage: zelk instance delete [OPTIONS] [BID_NAME]" + kTry;

// Puts the given words after "zelk instance delete" and expects the conflict naming first, then
// second. For example, {"b1", "--all"} expects "error: the argument '[BID_NAME]' cannot be used
// with '--all'" followed by kDeleteUsage. With three modes on one line, as in {"b1", "--all",
// "-n", "x"}, only the first two are named.
ErrorCase delete_conflict(Argv words, const std::string& first, const std::string& second) {
    Argv argv = {"zelk", "instance", "delete"};
    argv.insert(argv.end(), words.begin(), words.end());
    return ErrorCase{
        argv, Kind::Usage, {"error: the argument '" + first + "' cannot be used with '" + second + "'" + kDeleteUsage}};
}

// The delete modes exclude each other; the first of the pair on the line is
// named first. Help still wins, and an earlier bad value still comes first.
INSTANTIATE_TEST_SUITE_P(
    Conflicts, ParseCliErrors,
    ::testing::Values(delete_conflict({"b1", "--all"}, "[BID_NAME]", "--all"),
                      delete_conflict({"-y", "--all", "b1"}, "--all", "[BID_NAME]"),
                      delete_conflict({"-n", "x*", "b1"}, "--name-pattern <NAME_PATTERN>", "[BID_NAME]"),
                      delete_conflict({"b1", "-yn", "x*"}, "[BID_NAME]", "--name-pattern <NAME_PATTERN>"),
                      delete_conflict({"--name-pattern=x*", "--all"}, "--name-pattern <NAME_PATTERN>", "--all"),
                      delete_conflict({"b1", "--all", "-n", "x"}, "[BID_NAME]", "--all"),
                      ErrorCase{{"zelk", "instance", "delete", "--all", "b1", "--help"},
                                Kind::Help,
                                {"Usage: zelk instance delete [OPTIONS] [BID_NAME]\n"}},
                      ErrorCase{{"zelk", "instance", "delete", "--all", "--all", "b1"},
                                Kind::Usage,
                                {"error: the argument '--all' cannot be used multiple times"}}));

// The program name in usage is the file-name part of the first element.
INSTANTIATE_TEST_SUITE_P(
    ProgramName, ParseCliErrors,
    ::testing::Values(
        ErrorCase{{"/usr/local/bin/zelk", "instance"}, Kind::Usage, {"Usage: zelk instance <COMMAND>"}, {"/usr"}},
        ErrorCase{{"./tools/qz", "--help"}, Kind::Help, {"Usage: qz [ARGS]... [COMMAND]"}, {"tools"}},
        ErrorCase{{"", "k8s", "info", "a", "b"}, Kind::Usage, {"Usage: zelk k8s info"}},
        ErrorCase{{"/opt/bin/", "ssh", "--node", "x"}, Kind::Usage, {"Usage: zelk ssh"}}));

// Pins the root help for "zelk --help" byte for byte: the heading, usage line, section order,
// two-space indent, column padding and single trailing newline. Only has_value() is checked; the
// kind is not asserted here.
TEST(ParseCliHelp, RootHelpText) {
    auto parsed = parse_cli(zelk::command_table(), {"zelk", "--help"});
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message,
              "Quorvan CLI\n"
              "\n"
              "Usage: zelk [ARGS]... [COMMAND]\n"
              "\n"
              "Commands:\n"
              "  ssh       SSH into an instance by spot bid name, or interactively select an instance\n"
              "  instance  Manage compute instances (spot bids)\n"
              "  k8s       Manage Kubernetes clusters\n"
              "  help      Print this message or the help of the given subcommand(s)\n"
              "\n"
              "Arguments:\n"
              "  [ARGS]...  Pass-through arguments for delegation to vantel CLI\n"
              "\n"
              "Options:\n"
              "  -h, --help  Print help\n");
}

// Help lists subcommands and options in definition order.
TEST(ParseCliHelp, ListsInDefinitionOrder) {
    // Each pair is an argv and the parts that must appear in this order. The leading "\n  " and
    // the trailing blank anchor a subcommand at the start of a row, so "\n  list " cannot match
    // the "list-types" row or the usage line.
    const std::vector<std::pair<Argv, std::vector<std::string>>> cases = {
        {{"zelk", "instance", "-h"},
         {"\n  list ", "\n  create ", "\n  delete ", "\n  info ", "\n  list-types ", "\n  ssh ", "\n  help "}},
        {{"zelk", "k8s", "-h"}, {"\n  list ", "\n  info ", "\n  ssh ", "\n  update-kubeconfig ", "\n  help "}},
        {{"zelk", "instance", "create", "-h"},
         {"--instance-type", "--region", "--name", "--max-price-per-hour", "--num-instances", "--project", "--k8s",
          "--wait", "--dry-run", "--watch", "--json", "--help"}},
        {{"zelk", "instance", "delete", "-h"},
         {"[BID_NAME]  Bid name or FID", "-y, --yes", "--all", "-n, --name-pattern <NAME_PATTERN>", "--help"}},
    };
    // Each case runs to its first out-of-order part; the ASSERT ends the whole test there, so
    // later cases do not run after a failure.
    for (const auto& [argv, order] : cases) {
        SCOPED_TRACE(join(argv));
        auto parsed = parse_cli(zelk::command_table(), argv);
        ASSERT_FALSE(parsed.has_value());
        // Search start within the message. It stays at the previous match rather than past it, so
        // each part must begin no earlier than the one before.
        std::size_t at = 0;
        for (const auto& part : order) {
            const auto found = parsed.error().message.find(part, at);
            ASSERT_NE(found, std::string::npos) << part << " out of order in\n" << parsed.error().message;
            at = found;
        }
    }
}

// Every about text, argument name, short letter, value name, default and help
// text of the leaf commands, in listing order. Runs of blanks are folded so
// that only the texts and their order count, not the column widths.
TEST(ParseCliHelp, EveryLeafCommandListsItsTextsExactly) {
    // One leaf help request and its expected rows after blank folding: the about text first, then
    // each argument and option row.
    struct HelpCase {
        Argv argv;
        std::vector<std::string> rows;
    };
    // Long help texts appear here as single rows, so each case also expects the message not to
    // wrap them onto further lines.
    const std::vector<HelpCase> cases = {
        {{"zelk", "ssh", "-h"},
         {
             "SSH into an instance by spot bid name, or interactively select an instance",
             "[BID_NAME] Spot bid name to connect to (if not provided, shows interactive picker)",
             "[COMMAND]... Command to run on the remote instance (if not provided, starts interactive shell)",
             "--node <NODE> Node index for multi-instance tasks (remote commands default to all nodes; interactive "
             "default is 0)",
             "--show Show the raw SSH command instead of executing it",
             "--no-wait Don't wait for instance to become available (fail immediately if not running)",
             "-h, --help Print help",
         }},
        {{"zelk", "instance", "list", "-h"},
         {
             "List instances/bids",
             "--all Show all bids (default: active only)",
             "-s, --state <STATE> Filter by status [possible values: allocated, pending, open, starting, running, "
             "paused, preempting, completed, failed, cancelled]",
             "--limit <LIMIT> Maximum number of bids to show",
             "--json Output JSON for automation",
             "-h, --help Print help",
         }},
        {{"zelk", "instance", "create", "-h"},
         {
             "Create a new instance/bid",
             "-i, --instance-type <INSTANCE_TYPE> GPU instance type (e.g., a100, 8xa100, h100)",
             "-r, --region <REGION> Region (e.g., us-west1-b)",
             "-n, --name <NAME> Bid name (default: auto-generated)",
             "-m, --max-price-per-hour <MAX_PRICE_PER_HOUR> Maximum hourly price in USD (e.g., 8.0 or $8.0)",
             "-N, --num-instances <NUM_INSTANCES> Number of instances in the bid [default: 1]",
             "-p, --project <PROJECT> Project name (skip interactive selection)",
             "--k8s <K8S> Attach to Kubernetes cluster (name)",
             "--wait Wait for instances to start running",
             "-d, --dry-run Validate configuration without submitting",
             "-w, --watch Watch instance progress interactively",
             "--json Output JSON for automation",
             "-h, --help Print help",
         }},
        {{"zelk", "instance", "delete", "-h"},
         {
             "Delete (cancel) an instance/bid",
             "[BID_NAME] Bid name or FID (interactive if omitted)",
             "-y, --yes Skip confirmation prompt",
             "--all Cancel all active bids",
             "-n, --name-pattern <NAME_PATTERN> Cancel bids matching wildcard pattern (e.g., 'dev-*')",
             "-h, --help Print help",
         }},
        {{"zelk", "instance", "info", "-h"},
         {
             "Show detailed info about an instance/bid",
             "[BID_NAME] Bid name or FID (interactive if omitted)",
             "--json Output JSON for automation",
             "-h, --help Print help",
         }},
        {{"zelk", "instance", "list-types", "-h"},
         {
             "List available instance types",
             "-r, --region <REGION> Filter by region",
             "-v, --verbose Show detailed GPU/memory info",
             "--json Output JSON for automation",
             "-h, --help Print help",
         }},
        {{"zelk", "instance", "ssh", "-h"},
         {
             "SSH into an instance by spot bid name, or interactively select an instance",
             "[BID_NAME] Spot bid name to connect to (if not provided, shows interactive picker)",
             "[COMMAND]... Command to run on the remote instance (if not provided, starts interactive shell)",
             "--node <NODE> Node index for multi-instance tasks (remote commands default to all nodes; interactive "
             "default is 0)",
             "--show Show the raw SSH command instead of executing it",
             "--no-wait Don't wait for instance to become available (fail immediately if not running)",
             "-h, --help Print help",
         }},
        {{"zelk", "k8s", "list", "-h"},
         {
             "List Kubernetes clusters",
             "--all Show all clusters including terminated",
             "--json Output JSON for automation",
             "-h, --help Print help",
         }},
        {{"zelk", "k8s", "info", "-h"},
         {
             "Show detailed information about a Kubernetes cluster",
             "[CLUSTER] Cluster name or FID (interactive if omitted)",
             "--json Output JSON for automation",
             "-h, --help Print help",
         }},
        {{"zelk", "k8s", "ssh", "-h"},
         {
             "SSH into Kubernetes cluster control node",
             "[CLUSTER] Cluster name or FID (interactive if omitted)",
             "[COMMAND]... Command to run on the remote host",
             "--show Show the raw SSH command instead of executing it",
             "-i, --identity <IDENTITY> Path to SSH identity file (auto-detected if omitted)",
             "-h, --help Print help",
         }},
        {{"zelk", "k8s", "update-kubeconfig", "-h"},
         {
             "Fetch k8s cluster credentials and update local kubeconfig",
             "[CLUSTER] Cluster name or FID (interactive if omitted)",
             "-i, --identity <IDENTITY> Path to SSH identity file (auto-detected if omitted)",
             "-y, --yes Skip confirmation prompt",
             "--no-backup Skip creating backup of existing kubeconfig",
             "--skip-validation Skip validation with kubectl",
             "-h, --help Print help",
         }},
    };
    // For each leaf, this requires a Help result, folds every line, drops headings and the usage
    // line, and compares the full vector. Any extra, missing, reordered or reworded row therefore
    // fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.argv));
        auto parsed = parse_cli(zelk::command_table(), c.argv);
        ASSERT_FALSE(parsed.has_value());
        ASSERT_EQ(parsed.error().kind, Kind::Help);
        std::vector<std::string> rows;
        std::istringstream lines(parsed.error().message);
        // getline splits on "\n"; the message's final newline yields no extra empty line.
        for (std::string line; std::getline(lines, line);) {
            std::string folded;
            for (char ch : line) {
                // Skips a blank at the start of the line or right after another blank. This
                // removes the indent and shrinks each run to one blank, so "  -s, --state <STATE>
                // Filter" becomes "-s, --state <STATE> Filter".
                if (ch == ' ' && (folded.empty() || folded.back() == ' ')) continue;
                folded += ch;
            }
            // After folding, at most one trailing blank can remain, so one pop_back suffices.
            if (!folded.empty() && folded.back() == ' ') folded.pop_back();
            // Drops blank lines, the usage line and the two section headings, keeping only about
            // text and rows. Required-option order in usage is covered by the cases above instead.
            if (folded.empty() || folded.starts_with("Usage:") || folded == "Arguments:" || folded == "Options:") {
                continue;
            }
            rows.push_back(folded);
        }
        // EXPECT rather than ASSERT, so every leaf is compared even after one mismatch.
        EXPECT_EQ(rows, c.rows);
    }
}

}  // namespace
}  // namespace zelk::cli
