// Argument vectors that end in help or a usage error: the kind (which picks
// stdout/0 or stderr/2 at the caller) and the parts of the message that matter.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "command_line/parse_cli.hpp"
#include "command_table.hpp"
#include "test_support/case_names.hpp"

namespace zelk::command_line {
namespace {

using zelk_test::PrintTo;
using Argv = std::vector<std::string>;
using Kind = ParseError::Kind;

// One row of the parameterized test. It holds the full argument vector, the error kind expected,
// the substrings the message must contain and the substrings it must not. `absent` defaults to
// empty, so most rows leave it out of their aggregate initializer.
struct ErrorCase {
    // Case name. Each instantiation below passes zelk_test::by_label to gtest as the name
    // generator.
    std::string label;
    // Element 0 is the program name. The ProgramName cases show that only its file-name part
    // reaches the usage line, e.g. "./tools/qz" gives "Usage: qz".
    Argv argv;
    // Help or Usage. The header comment says this is what decides stdout/0 versus stderr/2 at the
    // caller, so a case with the wrong kind would change the exit code.
    Kind kind;
    // Each entry is looked up with find anywhere in the message. One entry may span several lines,
    // but the order between entries is not checked.
    std::vector<std::string> contains;
    // Each entry must not occur anywhere in the message. This is used to keep "error:" out of
    // bare-group output, "tip:" out of unknown states, raw bytes out of echoed words and directory
    // parts out of the program name.
    std::vector<std::string> absent = {};
};

// Brackets every word so that empty words and words with blanks stay visible in the trace. For
// example, {"", "k8s", "info"} becomes "[][k8s][info]".
std::string join(const Argv& argv) {
    std::string out;
    for (const auto& w : argv) out += "[" + w + "]";
    return out;
}

// The fixture holds no state. Every ErrorCase listed in an INSTANTIATE_TEST_SUITE_P below becomes
// its own test instance of ReportsKindAndMessage.
class ParseCliErrors : public ::testing::TestWithParam<ErrorCase> {};

// Every case must make parse_cli fail. The test checks the kind, then the shape of the message,
// then each required and forbidden part.
TEST_P(ParseCliErrors, ReportsKindAndMessage) {
    const auto& c = GetParam();
    SCOPED_TRACE(join(c.argv));
    // parse_cli returns an expected-like value: has_value() on success, error() with kind and
    // message on failure. A fresh command table is passed for every case.
    auto parsed = parse_cli(zelk::command_table(), c.argv);
    // This is ASSERT rather than EXPECT so that error() is never read from a successful parse.
    ASSERT_FALSE(parsed.has_value());
    const auto& e = parsed.error();
    // The message is streamed on mismatch so that a wrong kind still shows which text was
    // produced.
    EXPECT_EQ(e.kind, c.kind) << e.message;
    // This must stop the test on an empty message, because the next line calls back().
    ASSERT_FALSE(e.message.empty());
    EXPECT_EQ(e.message.back(), '\n');
    // Together with the line above, the message must end in exactly one newline. "…'--help'.\n"
    // passes, while "…'--help'.\n\n" fails.
    EXPECT_NE(e.message.substr(e.message.size() - 2), "\n\n") << e.message;
    // Streams the missing part and the whole message, so one failure shows every lacking fragment
    // at once.
    for (const auto& part : c.contains)
        EXPECT_NE(e.message.find(part), std::string::npos) << "missing: " << part << "\n" << e.message;
    for (const auto& part : c.absent)
        EXPECT_EQ(e.message.find(part), std::string::npos) << "unwanted: " << part << "\n" << e.message;
}

// Common tail of usage errors. Appending it to an expected "Usage: …" line pins that a blank line
// and the help hint follow that line directly.
const std::string kTry = "\n\nFor more information, try '--help'.\n";

// Requests that end in help text with kind Help, through -h, --help, the help command, or help of
// a group or command. Help of help must not mention "--help", and a help letter bundled after a
// flag ("-yh") still counts as help.
INSTANTIATE_TEST_SUITE_P(
    Help, ParseCliErrors,
    ::testing::Values(
        ErrorCase{"root_short_help", {"zelk", "-h"}, Kind::Help, {"Quorvan CLI\n\nUsage: zelk [ARGS]... [COMMAND]\n"}},
        ErrorCase{"root_long_help", {"zelk", "--help"}, Kind::Help, {"Usage: zelk [ARGS]... [COMMAND]\n"}},
        ErrorCase{"help_command", {"zelk", "help"}, Kind::Help, {"Usage: zelk [ARGS]... [COMMAND]\n"}},
        ErrorCase{"help_of_a_group", {"zelk", "help", "instance"}, Kind::Help, {"Usage: zelk instance <COMMAND>\n"}},
        ErrorCase{"help_of_a_command",
                  {"zelk", "help", "instance", "create"},
                  Kind::Help,
                  {"Create a new instance/bid\n\nUsage: zelk instance create [OPTIONS] "
                   "--instance-type <INSTANCE_TYPE> --region <REGION> "
                   "--max-price-per-hour <MAX_PRICE_PER_HOUR>\n"}},
        ErrorCase{"help_of_help",
                  {"zelk", "help", "help"},
                  Kind::Help,
                  {"Usage: zelk help [COMMAND]...\n", "[COMMAND]...  Print help for the subcommand(s)"},
                  {"--help"}},
        ErrorCase{"group_long_help", {"zelk", "instance", "--help"}, Kind::Help, {"Usage: zelk instance <COMMAND>\n"}},
        ErrorCase{"group_help_command", {"zelk", "instance", "help"}, Kind::Help, {"Usage: zelk instance <COMMAND>\n"}},
        ErrorCase{"group_help_of_a_command",
                  {"zelk", "instance", "help", "list"},
                  Kind::Help,
                  {"List instances/bids\n\nUsage: zelk instance list [OPTIONS]\n"}},
        ErrorCase{"list_help_shows_state_values",
                  {"zelk", "instance", "list", "-h"},
                  Kind::Help,
                  {"  -s, --state <STATE>  Filter by status [possible values: allocated, pending, "
                   "open, starting, running, paused, preempting, completed, failed, cancelled]\n",
                   "      --limit <LIMIT>  Maximum number of bids to show\n"}},
        ErrorCase{"create_help_shows_defaults",
                  {"zelk", "instance", "create", "--help"},
                  Kind::Help,
                  {"  -N, --num-instances <NUM_INSTANCES>            Number of instances in the bid "
                   "[default: 1]\n",
                   "  -n, --name <NAME> ", "      --k8s <K8S> "}},
        // Help wins over a missing required option; an earlier bad value wins over help.
        ErrorCase{"help_wins_over_a_missing_required_option",
                  {"zelk", "instance", "create", "-N", "1", "-h"},
                  Kind::Help,
                  {"Usage: zelk instance create"}},
        ErrorCase{"help_bundled_after_a_flag",
                  {"zelk", "instance", "delete", "-yh"},
                  Kind::Help,
                  {"Usage: zelk instance delete [OPTIONS] [BID_NAME]\n"}},
        ErrorCase{"k8s_group_short_help",
                  {"zelk", "k8s", "-h"},
                  Kind::Help,
                  {"Manage Kubernetes clusters\n\nUsage: zelk k8s <COMMAND>\n"}},
        ErrorCase{"k8s_help_of_ssh",
                  {"zelk", "k8s", "help", "ssh"},
                  Kind::Help,
                  {"Usage: zelk k8s ssh [OPTIONS] [CLUSTER] [COMMAND]...\n",
                   "  -i, --identity <IDENTITY>  Path to SSH identity file (auto-detected if omitted)\n"}},
        ErrorCase{"update_kubeconfig_help",
                  {"zelk", "k8s", "update-kubeconfig", "--help"},
                  Kind::Help,
                  {"  [CLUSTER]  Cluster name or FID (interactive if omitted)\n",
                   "      --skip-validation      Skip validation with kubectl\n"}},
        ErrorCase{"ssh_help_after_the_bid",
                  {"zelk", "ssh", "b1", "--help"},
                  Kind::Help,
                  {"Usage: zelk ssh [OPTIONS] [BID_NAME] [COMMAND]...\n",
                   "      --node <NODE>  Node index for multi-instance tasks"}},
        ErrorCase{"instance_ssh_help",
                  {"zelk", "instance", "ssh", "-h"},
                  Kind::Help,
                  {"Usage: zelk instance ssh [OPTIONS] [BID_NAME] [COMMAND]...\n"}}),
    zelk_test::by_label);

// A group named with nothing after it prints its help but as a Usage error, and with no "error:"
// prefix. Misspelt or unknown subcommands, unknown options and "--" in place of a subcommand are
// reported as errors. The "--" case lists the subcommands in definition order.
INSTANTIATE_TEST_SUITE_P(
    Groups, ParseCliErrors,
    ::testing::Values(
        // A group on its own answers with its help, as a usage error.
        ErrorCase{"instance_group_alone",
                  {"zelk", "instance"},
                  Kind::Usage,
                  {"Manage compute instances (spot bids)\n\nUsage: zelk instance <COMMAND>\n"},
                  {"error:"}},
        ErrorCase{"k8s_group_alone",
                  {"zelk", "k8s"},
                  Kind::Usage,
                  {"Manage Kubernetes clusters\n\nUsage: zelk k8s <COMMAND>\n"},
                  {"error:"}},
        ErrorCase{"misspelt_subcommand_with_tip",
                  {"zelk", "instance", "lst"},
                  Kind::Usage,
                  {"error: unrecognized subcommand 'lst'\n\n  tip: a similar subcommand exists: 'list'\n\n"
                   "Usage: zelk instance <COMMAND>" +
                   kTry}},
        ErrorCase{"unknown_long_option_of_a_group",
                  {"zelk", "k8s", "--bogus"},
                  Kind::Usage,
                  {"error: unexpected argument '--bogus' found"}},
        ErrorCase{"unknown_short_option_of_a_group",
                  {"zelk", "k8s", "-x"},
                  Kind::Usage,
                  {"error: unexpected argument '-x' found"}},
        ErrorCase{"double_dash_instead_of_a_subcommand",
                  {"zelk", "instance", "--"},
                  Kind::Usage,
                  {"error: 'zelk instance' requires a subcommand but one was not provided\n"
                   "  [subcommands: list, create, delete, info, list-types, ssh, help]"}},
        ErrorCase{"help_of_an_unknown_command",
                  {"zelk", "help", "bogus"},
                  Kind::Usage,
                  {"error: unrecognized subcommand 'bogus'"}},
        ErrorCase{"help_of_a_misspelt_subcommand",
                  {"zelk", "help", "k8s", "lst"},
                  Kind::Usage,
                  {"error: unrecognized subcommand 'lst'", "Usage: zelk k8s <COMMAND>"}}),
    zelk_test::by_label);

// Errors in a leaf command's words: missing required options, listed one per line in definition
// order; extra positionals; unknown and misspelt options; options lacking values; repeats; and
// values given to flags. In "-sx -q" the value x bundled into -s is rejected before -q is reached,
// so the earlier fault is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseCliErrors,
    ::testing::Values(
        ErrorCase{"create_without_instance_type",
                  {"zelk", "instance", "create", "-r", "us-west1-b", "-m", "8"},
                  Kind::Usage,
                  {"error: the following required arguments were not provided:\n"
                   "  --instance-type <INSTANCE_TYPE>\n\nUsage: zelk instance create"}},
        ErrorCase{"create_without_any_required_option",
                  {"zelk", "instance", "create"},
                  Kind::Usage,
                  {"provided:\n  --instance-type <INSTANCE_TYPE>\n  --region <REGION>\n"
                   "  --max-price-per-hour <MAX_PRICE_PER_HOUR>\n\n"}},
        ErrorCase{"k8s_info_second_positional",
                  {"zelk", "k8s", "info", "a", "b"},
                  Kind::Usage,
                  {"error: unexpected argument 'b' found\n\nUsage: zelk k8s info [OPTIONS] [CLUSTER]" + kTry}},
        ErrorCase{"misspelt_option_with_tip",
                  {"zelk", "instance", "list", "--jsn"},
                  Kind::Usage,
                  {"error: unexpected argument '--jsn' found\n\n  tip: a similar argument exists: '--json'"}},
        ErrorCase{"list_extra_positional",
                  {"zelk", "instance", "list", "extra"},
                  Kind::Usage,
                  {"unexpected argument 'extra' found"}},
        ErrorCase{"bad_state_value_before_an_unknown_option",
                  {"zelk", "instance", "list", "-sx", "-q"},
                  Kind::Usage,
                  {"invalid value 'x' for '--state <STATE>'"}},
        ErrorCase{"unknown_letter_bundled_after_a_flag",
                  {"zelk", "instance", "delete", "-yq"},
                  Kind::Usage,
                  {"unexpected argument '-q' found"}},
        // The bid name takes no hyphen words, so this is not a value.
        ErrorCase{"ssh_unknown_short_option", {"zelk", "ssh", "-x"}, Kind::Usage, {"unexpected argument '-x' found"}},
        ErrorCase{"ssh_node_without_value",
                  {"zelk", "ssh", "--node"},
                  Kind::Usage,
                  {"error: a value is required for '--node <NODE>' but none was supplied"}},
        ErrorCase{"ssh_node_followed_by_a_hyphen_word",
                  {"zelk", "ssh", "--node", "-5"},
                  Kind::Usage,
                  {"a value is required for '--node <NODE>'"}},
        ErrorCase{"k8s_ssh_identity_without_value",
                  {"zelk", "k8s", "ssh", "c", "-i"},
                  Kind::Usage,
                  {"a value is required for '--identity <IDENTITY>'"}},
        ErrorCase{"flag_given_twice",
                  {"zelk", "instance", "list", "--json", "--json"},
                  Kind::Usage,
                  {"error: the argument '--json' cannot be used multiple times"}},
        ErrorCase{"option_given_twice",
                  {"zelk", "ssh", "--node", "1", "--node=2"},
                  Kind::Usage,
                  {"the argument '--node <NODE>' cannot be used multiple times"}},
        ErrorCase{"flag_with_a_value",
                  {"zelk", "instance", "list", "--json=1"},
                  Kind::Usage,
                  {"error: unexpected value '1' for '--json' found; no more were expected"}},
        ErrorCase{"help_with_a_value",
                  {"zelk", "instance", "list", "--help=1"},
                  Kind::Usage,
                  {"unexpected value '1' for '--help'"}},
        // Echoed words stay valid UTF-8.
        ErrorCase{"invalid_utf8_echoed_as_replacement",
                  {"zelk", "instance", "a\xff"},
                  Kind::Usage,
                  {"unrecognized subcommand 'a\xEF\xBF\xBD'"},
                  {"\xff"}}),
    zelk_test::by_label);

// Builds a --node case with the value attached by "=". This lets empty, blank-led and hyphen-led
// values reach the integer parser; the separate word "-5" is instead reported as a missing value.
// For example, node_value("node_empty", "", r) parses {"zelk","ssh","--node="} and expects
// "invalid value '' for '--node <NODE>': " + r followed by the full ssh usage line and kTry.
ErrorCase node_value(std::string label, std::string value, std::string reason) {
    return ErrorCase{std::move(label),
                     {"zelk", "ssh", "--node=" + value},
                     Kind::Usage,
                     {"error: invalid value '" + value + "' for '--node <NODE>': " + reason +
                      "\n\nUsage: zelk ssh [OPTIONS] [BID_NAME] [COMMAND]..." + kTry}};
}

// Builds a --max-price-per-hour case. It supplies -i and -r so that only the price is at fault.
// The expected text stops at "Usage: zelk instance create" rather than spelling out the whole
// option list.
ErrorCase price_value(std::string label, std::string value, std::string reason) {
    return ErrorCase{std::move(label),
                     {"zelk", "instance", "create", "-i", "a", "-r", "r", "--max-price-per-hour=" + value},
                     Kind::Usage,
                     {"error: invalid value '" + value + "' for '--max-price-per-hour <MAX_PRICE_PER_HOUR>': " +
                      reason + "\n\nUsage: zelk instance create"}};
}

// Shared reason for values the table expects to pass the float parse but fail the range check.
// These are nan, -inf, $Infinity, 1e400, -0.001 and 1000000.001, so both ends of 0..1000000 are
// probed from just outside.
const std::string kPriceRange = "not a price from 0 to 1000000 (USD per hour)";

// The possible-values line as it follows an invalid --state value. It starts on a new line with a
// two-space indent and lists states in definition order.
const std::string kStates =
    "\n  [possible values: allocated, pending, open, starting, running, paused, preempting, "
    "completed, failed, cancelled]";

// Value parsing. Node values just past the 32-bit signed range on either side give "too large" and
// "too small". For the count, 0 and -2147483648 give the 1..=2147483647 range message. "$" alone
// reports an empty float, while "$$8" and "$8/hr" are invalid, so one leading dollar sign is
// removed before the parse and nothing else is. State names are case-sensitive, and a tip appears
// only for a close misspelling.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseCliErrors,
    ::testing::Values(
        node_value("node_hex", "0x10", "invalid digit found in string"),
        node_value("node_fraction", "1.5", "invalid digit found in string"),
        node_value("node_leading_blank", " 7", "invalid digit found in string"),
        node_value("node_empty", "", "cannot parse integer from empty string"),
        node_value("node_too_large", "99999999999", "number too large to fit in target type"),
        node_value("node_too_small", "-2147483649", "number too small to fit in target type"),
        ErrorCase{"limit_not_a_number",
                  {"zelk", "instance", "list", "--limit", "x"},
                  Kind::Usage,
                  {"invalid value 'x' for '--limit <LIMIT>': invalid digit found in string"}},
        ErrorCase{"count_too_large",
                  {"zelk", "instance", "create", "-i", "a", "-r", "r", "-m", "8", "-N", "2147483648"},
                  Kind::Usage,
                  {"invalid value '2147483648' for '--num-instances <NUM_INSTANCES>'"}},
        price_value("price_dollar_only", "$", "cannot parse float from empty string"),
        price_value("price_empty", "", "cannot parse float from empty string"),
        price_value("price_two_points", "8.0.0", "invalid float literal"),
        price_value("price_leading_blank", " 8", "invalid float literal"),
        price_value("price_two_dollars", "$$8", "invalid float literal"),
        price_value("price_with_unit", "$8/hr", "invalid float literal"),
        // Numbers that are no price a bid can carry.
        price_value("price_nan", "nan", kPriceRange), price_value("price_negative_infinity", "-inf", kPriceRange),
        price_value("price_infinity_with_dollar", "$Infinity", kPriceRange),
        price_value("price_overflowing", "1e400", kPriceRange), price_value("price_negative", "-0.001", kPriceRange),
        price_value("price_above_ceiling", "1000000.001", kPriceRange),
        ErrorCase{"count_zero",
                  {"zelk", "instance", "create", "-i", "a", "-r", "r", "-m", "8", "-N", "0"},
                  Kind::Usage,
                  {"error: invalid value '0' for '--num-instances <NUM_INSTANCES>': 0 is not in "
                   "1..=2147483647\n"
                   "\nUsage: zelk instance create"}},
        ErrorCase{"count_smallest_int",
                  {"zelk", "instance", "create", "-i", "a", "-r", "r", "-m", "8", "--num-instances=-2147483648"},
                  Kind::Usage,
                  {"invalid value '-2147483648' for '--num-instances <NUM_INSTANCES>': -2147483648 is "
                   "not in 1..=2147483647\n"}},
        ErrorCase{"state_in_capitals",
                  {"zelk", "instance", "list", "-s", "Running"},
                  Kind::Usage,
                  {"error: invalid value 'Running' for '--state <STATE>'" + kStates}},
        ErrorCase{"state_misspelt_with_tip",
                  {"zelk", "instance", "list", "--state", "runing"},
                  Kind::Usage,
                  {"error: invalid value 'runing' for '--state <STATE>'" + kStates +
                   "\n\n  tip: a similar value exists: 'running'\n\nUsage: zelk instance list [OPTIONS]" + kTry}},
        ErrorCase{"state_unknown_without_tip",
                  {"zelk", "instance", "list", "--state", "zzz"},
                  Kind::Usage,
                  {kStates + "\n\nUsage:"},
                  {"tip:"}},
        ErrorCase{"price_invalid_utf8",
                  {"zelk", "instance", "create", "-i", "a", "-r", "r", "-m", "\xff"},
                  Kind::Usage,
                  {"error: invalid UTF-8 was detected in one or more arguments"}}),
    zelk_test::by_label);

// Shared tail of every delete conflict: a blank line, the delete usage line and the help hint.
const std::string kDeleteUsage = "\n\nUsage: zelk instance delete [OPTIONS] [BID_NAME]" + kTry;

// Builds a delete conflict case: the words go after "zelk instance delete". `first` is whichever
// conflicting argument appears earlier on the line. For example, {"b1", "--all"} expects "the
// argument '[BID_NAME]' cannot be used with '--all'" followed by kDeleteUsage.
ErrorCase delete_conflict(std::string label, Argv words, const std::string& first, const std::string& second) {
    // Built as a fresh vector so the command path always comes first and the caller's words keep
    // their order.
    Argv argv = {"zelk", "instance", "delete"};
    argv.insert(argv.end(), words.begin(), words.end());
    return ErrorCase{std::move(label),
                     argv,
                     Kind::Usage,
                     {"error: the argument '" + first + "' cannot be used with '" + second + "'" + kDeleteUsage}};
}

// The delete modes exclude each other; the first of the pair on the line is
// named first. Help still wins, and an earlier bad value still comes first.
INSTANTIATE_TEST_SUITE_P(
    Conflicts, ParseCliErrors,
    ::testing::Values(delete_conflict("delete_bid_then_all", {"b1", "--all"}, "[BID_NAME]", "--all"),
                      delete_conflict("delete_all_then_bid", {"-y", "--all", "b1"}, "--all", "[BID_NAME]"),
                      delete_conflict("delete_pattern_then_bid", {"-n", "x*", "b1"}, "--name-pattern <NAME_PATTERN>",
                                      "[BID_NAME]"),
                      delete_conflict("delete_bid_then_bundled_pattern", {"b1", "-yn", "x*"}, "[BID_NAME]",
                                      "--name-pattern <NAME_PATTERN>"),
                      delete_conflict("delete_pattern_then_all", {"--name-pattern=x*", "--all"},
                                      "--name-pattern <NAME_PATTERN>", "--all"),
                      delete_conflict("delete_all_three", {"b1", "--all", "-n", "x"}, "[BID_NAME]", "--all"),
                      ErrorCase{"delete_conflict_with_help_shows_help",
                                {"zelk", "instance", "delete", "--all", "b1", "--help"},
                                Kind::Help,
                                {"Usage: zelk instance delete [OPTIONS] [BID_NAME]\n"}},
                      ErrorCase{"delete_all_twice_before_conflict",
                                {"zelk", "instance", "delete", "--all", "--all", "b1"},
                                Kind::Usage,
                                {"error: the argument '--all' cannot be used multiple times"}}),
    zelk_test::by_label);

// The program name in usage is the file-name part of the first element.
INSTANTIATE_TEST_SUITE_P(
    ProgramName, ParseCliErrors,
    ::testing::Values(
        ErrorCase{"absolute_path",
                  {"/usr/local/bin/zelk", "instance"},
                  Kind::Usage,
                  {"Usage: zelk instance <COMMAND>"},
                  {"/usr"}},
        ErrorCase{"relative_path", {"./tools/qz", "--help"}, Kind::Help, {"Usage: qz [ARGS]... [COMMAND]"}, {"tools"}},
        ErrorCase{"empty_program_name", {"", "k8s", "info", "a", "b"}, Kind::Usage, {"Usage: zelk k8s info"}},
        ErrorCase{"path_ending_in_slash", {"/opt/bin/", "ssh", "--node", "x"}, Kind::Usage, {"Usage: zelk ssh"}}),
    zelk_test::by_label);

// Pins the whole root help byte for byte, including blank lines, section order and column padding.
// Any change in the command list or alignment makes it fail.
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
    // Each pair holds an argument vector and parts that must appear in that order. Leading "\n  "
    // and a trailing blank make "list " match only the listing row, not "list-types" or the usage
    // line.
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
    // Every vector here asks for help, so parsing must fail and the help text is read from
    // error().
    for (const auto& [argv, order] : cases) {
        SCOPED_TRACE(join(argv));
        auto parsed = parse_cli(zelk::command_table(), argv);
        ASSERT_FALSE(parsed.has_value());
        // The search position only moves forward, so each part must be found at or after the start
        // of the previous match.
        std::size_t at = 0;
        for (const auto& part : order) {
            const auto found = parsed.error().message.find(part, at);
            ASSERT_NE(found, std::string::npos) << part << " out of order in\n" << parsed.error().message;
            // The position moves to the start of the match, not past it. The next part is searched
            // from where this one began.
            at = found;
        }
    }
}

// Every about text, argument name, short letter, value name, default and help
// text of the leaf commands, in listing order. Runs of blanks are folded so
// that only the texts and their order count, not the column widths.
TEST(ParseCliHelp, EveryLeafCommandListsItsTextsExactly) {
    // A leaf command's help request and the rows it must produce once blanks are folded and
    // headings dropped.
    struct HelpCase {
        Argv argv;
        std::vector<std::string> rows;
    };
    // `ssh` and `instance ssh` are one command under two names.
    const std::vector<std::string> ssh_rows = {
        "SSH into an instance by spot bid name, or interactively select an instance",
        "[BID_NAME] Spot bid name to connect to (if not provided, shows interactive picker)",
        "[COMMAND]... Command to run on the remote instance (if not provided, starts interactive shell)",
        "--node <NODE> Node index for multi-instance tasks (remote commands default to all nodes; interactive "
        "default is 0)",
        "--show Show the raw SSH command instead of executing it",
        "--no-wait Don't wait for instance to become available (fail immediately if not running)",
        "-h, --help Print help",
    };
    // One entry for each leaf command. Both ssh paths share ssh_rows, so their help texts must
    // agree row for row.
    const std::vector<HelpCase> cases = {
        {{"zelk", "ssh", "-h"}, ssh_rows},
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
        {{"zelk", "instance", "ssh", "-h"}, ssh_rows},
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
    // For each command, the help is split into lines and each line is folded. Usage lines and
    // blank lines are dropped, and so are the "Arguments:" and "Options:" headings. What remains
    // must equal the expected rows exactly.
    for (const auto& c : cases) {
        SCOPED_TRACE(join(c.argv));
        auto parsed = parse_cli(zelk::command_table(), c.argv);
        ASSERT_FALSE(parsed.has_value());
        // A help request must come back as Help, not as a usage error carrying help text.
        ASSERT_EQ(parsed.error().kind, Kind::Help);
        std::vector<std::string> rows;
        std::istringstream lines(parsed.error().message);
        // Each line of the message is one row. A help entry wrapped over two lines would yield two
        // rows and fail the comparison.
        for (std::string line; std::getline(lines, line);) {
            std::string folded;
            for (char ch : line) {
                // Skips a blank at the start and any blank after another blank. "  -s, --state
                // <STATE>  Filter" becomes "-s, --state <STATE> Filter". Only the space character
                // is folded.
                if (ch == ' ' && (folded.empty() || folded.back() == ' ')) continue;
                folded += ch;
            }
            // At most one blank can be left at the end after folding, so a single pop_back removes
            // it.
            if (!folded.empty() && folded.back() == ' ') folded.pop_back();
            // Drops blank lines, the usage line and the two section headings, so only about texts
            // and entry rows are compared.
            if (folded.empty() || folded.starts_with("Usage:") || folded == "Arguments:" || folded == "Options:") {
                continue;
            }
            rows.push_back(folded);
        }
        // Comparing whole vectors means an extra, missing or reordered row fails, not only a wrong
        // text.
        EXPECT_EQ(rows, c.rows);
    }
}

}  // namespace
}  // namespace zelk::command_line
