// Argument vectors in, typed records out: what every command body reads.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "command_line/parse_cli.hpp"
#include "command_table.hpp"
#include "commands/instance/create.hpp"
#include "commands/instance/delete.hpp"
#include "commands/instance/info.hpp"
#include "commands/instance/list.hpp"
#include "commands/instance/list_types.hpp"
#include "commands/kubernetes/info.hpp"
#include "commands/kubernetes/list.hpp"
#include "commands/kubernetes/ssh.hpp"
#include "commands/kubernetes/update_kubeconfig.hpp"
#include "commands/ssh/ssh.hpp"
#include "test_support/case_names.hpp"
#include "test_support/record_text.hpp"

namespace zelk::command_line {
namespace {

using zelk_test::PrintTo;
namespace instance = commands::instance;
namespace k8s = commands::kubernetes;
using commands::instance::StateFilter;
using commands::ssh::Ssh;

using Argv = std::vector<std::string>;

// Wraps each word in brackets so empty words and spaces stay visible. For example, {"a", ""} gives
// "[a][]". It is used for each case's trace and in failure messages.
std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += "[" + w + "]";
    return out;
}

// What a parse should give: the chosen command's path and record, or the
// words passed on. A record matches only as the type the case gives it.
struct Cli {
    std::string path;  // empty when no command is chosen
    // The words the parse passes on. They are compared for equality, so a case that expects a
    // command with {} here also demands that nothing was passed on.
    std::vector<std::string> args;
    // Checks the parsed record by both type and value. chosen builds it, and it holds its own copy
    // of the expected record.
    std::function<bool(const std::any&)> same_record;  // empty when no command is chosen
    // Read only for the failure message. matches never looks at it, so a wrong text alone cannot
    // fail a case.
    std::string record_text;                           // every field of the expected record
};

// The args must be equal, and a command must be present exactly when the expected path is
// non-empty. Only then are the path and record compared. The short circuit on a missing command
// means the empty same_record of a pass-through or Cli{} case is never called.
bool matches(const CommandLine& line, const Cli& expected) {
    if (line.args != expected.args || line.command.has_value() != !expected.path.empty()) return false;
    return !line.command || (line.command->path == expected.path && expected.same_record(line.command->record));
}

// Enough of a parse to see what went wrong in a failed comparison: every
// field of the record, so the one that differs shows.
std::string describe(const std::vector<std::string>& args, const std::string& path, const std::string& record) {
    // With no args, no path and no record this gives "args= command=none". The record text is
    // appended after a space only when it is non-empty.
    return "args=" + join(args) + " command=" + (path.empty() ? "none" : path) + (record.empty() ? "" : " " + record);
}

// The path of the one command of `group` ("" for the root's own) whose
// record is an R, as the command table gives it.
template <class R>
std::string path_in(const std::string& group) {
    // Every match is collected rather than taking the first one. A table where two commands of a
    // group share a record type, or where none has it, then fails the case.
    std::vector<std::string> found;
    for (const auto& entry : zelk::command_table()) {
        // The group is the path up to its last space: "instance create" gives "instance", "k8s
        // ssh" gives "k8s", and "ssh", with no space, gives "" for the root.
        const auto space = entry.path.rfind(' ');
        const std::string entry_group = space == std::string::npos ? "" : entry.path.substr(0, space);
        // Entries without new_record are skipped. For the others a fresh record is built only to
        // compare its dynamic type with R.
        if (entry_group == group && entry.new_record && entry.new_record().type() == typeid(R))
            found.push_back(entry.path);
    }
    // ADD_FAILURE is non-fatal, so the case still runs and its comparison reports the wrong path
    // as well.
    if (found.size() != 1) ADD_FAILURE() << found.size() << " commands of group '" << group << "' take this record";
    // With nothing found the expected path is "", which makes matches expect no command at all.
    return found.empty() ? "" : found.front();
}

// Builds the expected Cli for a command chosen by its record type within a group, with no words
// expected to pass on. R must support == for the comparer.
template <class R>
Cli chosen(const std::string& group, R record) {
    Cli cli{path_in<R>(group), {}, {}, zelk_test::record_text(zelk::command_table(), record)};
    // The record is captured by value, so the Cli owns its copy after the argument is gone.
    cli.same_record = [record](const std::any& got) {
        // The pointer form of any_cast gives nullptr instead of throwing when the parsed record
        // has another type, so a record of the wrong type simply fails the match.
        const R* parsed = std::any_cast<R>(&got);
        return parsed != nullptr && *parsed == record;
    };
    return cli;
}

// No path and no record comparer: only the passed-on words are expected.
Cli pass_through(std::vector<std::string> args) { return Cli{"", std::move(args), {}, ""}; }
// The same Ssh record type also serves "instance ssh". Looking it up in the root group "" is what
// picks the top-level ssh.
Cli ssh(Ssh a) { return chosen("", std::move(a)); }
template <class R>
Cli inst(R record) {
    return chosen("instance", std::move(record));
}
template <class R>
Cli kube(R record) {
    return chosen("k8s", std::move(record));
}

// The record that kCreate's three options fill. num_instances is 1 when -N is not given, as these
// cases expect.
instance::Create create_base() {
    instance::Create c;
    c.instance_type = "a100";
    c.region = "us-west1-b";
    c.max_price_per_hour = 8.0;
    c.num_instances = 1;
    return c;
}

// Starts from create_base and applies one edit, so each case states only the fields its extra
// words change. Only captureless lambdas convert to this plain function pointer.
instance::Create create_with(void (*edit)(instance::Create&)) {
    instance::Create c = create_base();
    edit(c);
    return c;
}

// The label names the instantiated test through zelk_test::by_label.
struct RecordCase {
    std::string label;
    Argv argv;
    Cli expected;
};

class ParseCliRecords : public ::testing::TestWithParam<RecordCase> {};

// Each case parses its argv with the real command table and compares the whole result at once.
TEST_P(ParseCliRecords, ReadsTheRecord) {
    const auto& [label, argv, expected] = GetParam();
    // Attaches the argv to every failure raised in this case.
    SCOPED_TRACE(join(argv));
    auto parsed = parse_cli(zelk::command_table(), argv);
    // A parse error ends the case here and shows its message; every case in this file expects
    // success.
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    const CommandLine& got = *parsed;
    // The text of what was parsed is built only for the failure message. With no command the
    // record part stays empty.
    const std::string got_path = got.command ? got.command->path : "";
    const std::string got_record =
        got.command ? zelk_test::record_text(zelk::command_table(), got.command->record) : "";
    // On a mismatch both sides are printed in aligned lines, every field included, so the
    // differing field stands out.
    EXPECT_TRUE(matches(got, expected)) << "got      " << describe(got.args, got_path, got_record) << "\nexpected "
                                        << describe(expected.args, expected.path, expected.record_text);
}

// Gives instance type, region and max price in short form. create_base is the record these fill.
const Argv kCreate = {"zelk", "instance", "create", "-i", "a100", "-r", "us-west1-b", "-m", "8"};

// Extra words go after kCreate's options, so each case changes only what it appends.
Argv create_plus(std::initializer_list<std::string> extra) {
    Argv out = kCreate;
    out.insert(out.end(), extra);
    return out;
}

// Words the root does not take are passed on whole, starting with the first unknown one, and no
// command is chosen. With only the program name, or an empty argv, nothing is passed on either.
// Version flags, help with a value, a leading "--" and a capitalised name all count as unknown
// here.
INSTANTIATE_TEST_SUITE_P(
    PassThrough, ParseCliRecords,
    ::testing::Values(
        RecordCase{"program_name_only", {"zelk"}, Cli{}}, RecordCase{"empty_argv", {}, Cli{}},
        RecordCase{
            "unknown_word_passes_every_word_on", {"zelk", "foo", "--bar", "-x"}, pass_through({"foo", "--bar", "-x"})},
        // Once pass-through starts, help and our own command names are just words.
        RecordCase{"help_after_an_unknown_word_is_a_word", {"zelk", "foo", "--help"}, pass_through({"foo", "--help"})},
        RecordCase{"misspelt_command_is_passed_on", {"zelk", "instnace", "list"}, pass_through({"instnace", "list"})},
        RecordCase{"unknown_option_first_passes_command_names_on",
                   {"zelk", "--bogus", "ssh", "x"},
                   pass_through({"--bogus", "ssh", "x"})},
        RecordCase{"short_version_flag", {"zelk", "-V"}, pass_through({"-V"})},
        RecordCase{"long_version_flag", {"zelk", "--version"}, pass_through({"--version"})},
        RecordCase{"help_with_a_value", {"zelk", "--help=x"}, pass_through({"--help=x"})},
        RecordCase{"double_dash_first", {"zelk", "--", "ssh"}, pass_through({"--", "ssh"})},
        RecordCase{"command_name_in_capitals", {"zelk", "SSH"}, pass_through({"SSH"})}),
    zelk_test::by_label);

// Ssh records are written as {bid, node, show, no-wait, remote command}, as the --node, --show and
// --no-wait cases show. Options are read until the first word after the bid that is not a known
// option. From there every word, --help, "--" and command names included, goes into the remote
// command. --node takes a signed decimal, so "010" gives 10.
INSTANTIATE_TEST_SUITE_P(
    Ssh, ParseCliRecords,
    ::testing::Values(
        RecordCase{"no_arguments", {"zelk", "ssh"}, ssh({})},
        RecordCase{"bid_and_command", {"zelk", "ssh", "b1", "ls", "-la"}, ssh({"b1", {}, false, false, {"ls", "-la"}})},
        // Options after the first command word belong to the remote command.
        RecordCase{"options_after_the_command_word_belong_to_it",
                   {"zelk", "ssh", "b1", "uptime", "--node", "1"},
                   ssh({"b1", {}, false, false, {"uptime", "--node", "1"}})},
        RecordCase{"node_before_the_bid",
                   {"zelk", "ssh", "--node", "1", "b1", "uptime"},
                   ssh({"b1", 1, false, false, {"uptime"}})},
        RecordCase{"negative_node_and_both_flags",
                   {"zelk", "ssh", "--node=-2", "--show", "--no-wait", "b1"},
                   ssh({"b1", -2, true, true, {}})},
        RecordCase{
            "node_with_a_leading_zero", {"zelk", "ssh", "b1", "--node", "010"}, ssh({"b1", 10, false, false, {}})},
        // Parent command names inside the remote command are not commands.
        RecordCase{"command_names_in_the_remote_command",
                   {"zelk", "ssh", "b1", "instance", "list"},
                   ssh({"b1", {}, false, false, {"instance", "list"}})},
        RecordCase{"help_and_double_dash_in_the_remote_command",
                   {"zelk", "ssh", "b1", "ls", "--help", "--", "-h"},
                   ssh({"b1", {}, false, false, {"ls", "--help", "--", "-h"}})},
        // An unknown hyphen word after the bid name starts the command.
        RecordCase{"unknown_short_option_starts_the_command",
                   {"zelk", "ssh", "b1", "-la"},
                   ssh({"b1", {}, false, false, {"-la"}})},
        RecordCase{"unknown_long_option_starts_the_command",
                   {"zelk", "ssh", "b1", "--weird"},
                   ssh({"b1", {}, false, false, {"--weird"}})},
        RecordCase{"hyphen_bid_name_after_double_dash",
                   {"zelk", "ssh", "--", "-odd-name", "cmd"},
                   ssh({"-odd-name", {}, false, false, {"cmd"}})},
        RecordCase{"help_is_a_bid_name", {"zelk", "ssh", "help"}, ssh({"help", {}, false, false, {}})},
        RecordCase{"instance_ssh_bid_and_command",
                   {"zelk", "instance", "ssh", "b1", "ls", "-la"},
                   inst(Ssh{"b1", {}, false, false, {"ls", "-la"}})},
        RecordCase{"instance_ssh_node_and_show",
                   {"zelk", "instance", "ssh", "--node", "3", "--show", "b1"},
                   inst(Ssh{"b1", 3, true, false, {}})}),
    zelk_test::by_label);

// Delete records are {bid, -y, --all, -n pattern}. In "-yn dev-*" the flag y is followed by n,
// which takes the next word; in "-ynx*" the rest of the word, "x*", is n's value. A state may also
// be attached to -s, as in "-sallocated".
INSTANTIATE_TEST_SUITE_P(
    Instance, ParseCliRecords,
    ::testing::Values(
        RecordCase{"list_defaults", {"zelk", "instance", "list"}, inst(instance::List{})},
        RecordCase{"list_state_and_limit",
                   {"zelk", "instance", "list", "-s", "running", "--limit", "5"},
                   inst(instance::List{false, StateFilter::Running, 5, false})},
        RecordCase{"list_every_option_with_equals",
                   {"zelk", "instance", "list", "--state=cancelled", "--all", "--json", "--limit=-1"},
                   inst(instance::List{true, StateFilter::Cancelled, -1, true})},
        RecordCase{"list_state_attached_to_its_letter",
                   {"zelk", "instance", "list", "-sallocated"},
                   inst(instance::List{false, StateFilter::Allocated, {}, false})},
        RecordCase{"create_short_options", kCreate, inst(create_base())},
        RecordCase{"create_long_options_and_dollar_price",
                   {"zelk", "instance", "create", "--instance-type", "a100", "--region=us-west1-b",
                    "--max-price-per-hour", "$8.0"},
                   inst(create_base())},
        RecordCase{"create_every_option",
                   create_plus({"-n", "nm", "-N", "3", "-p", "proj", "--k8s", "c1", "--wait", "-d", "-w", "--json"}),
                   inst(create_with([](instance::Create& c) {
                       // -n gives the name, -N the count, -p the project and --k8s the cluster.
                       c.name = "nm";
                       c.num_instances = 3;
                       c.project = "proj";
                       c.k8s = "c1";
                       // -d, -w, --wait and --json are the four flags that end up true.
                       c.wait = c.dry_run = c.watch = c.json = true;
                   }))},
        RecordCase{"create_count_with_leading_zero", create_plus({"--num-instances=01"}),
                   inst(create_with([](instance::Create& c) { c.num_instances = 1; }))},
        RecordCase{"create_count_with_plus_attached", create_plus({"-N+7"}),
                   inst(create_with([](instance::Create& c) { c.num_instances = 7; }))},
        RecordCase{"create_largest_count", create_plus({"-N", "2147483647"}),
                   inst(create_with([](instance::Create& c) { c.num_instances = 2147483647; }))},
        RecordCase{"create_empty_name", create_plus({"--name="}),
                   inst(create_with([](instance::Create& c) { c.name = ""; }))},
        RecordCase{"create_bundled_flags", create_plus({"-dw"}),
                   inst(create_with([](instance::Create& c) { c.dry_run = c.watch = true; }))},
        RecordCase{"create_negative_zero_price_with_equals",
                   {"zelk", "instance", "create", "-m=-0", "-i", "a", "-r", "r"},
                   inst(create_with([](instance::Create& c) {
                       // The type and region replace create_base's, because this case gives its
                       // own short values instead of kCreate.
                       c.instance_type = "a";
                       c.region = "r";
                       // The "=" after a short letter is not part of the value: "-m=-0" gives the
                       // price text "-0", stored as plain 0.0.
                       c.max_price_per_hour = 0.0;
                   }))},
        RecordCase{"delete_defaults", {"zelk", "instance", "delete"}, inst(instance::Delete{})},
        RecordCase{"delete_all_confirmed",
                   {"zelk", "instance", "delete", "--all", "-y"},
                   inst(instance::Delete{{}, true, true, {}})},
        RecordCase{
            "delete_one_bid", {"zelk", "instance", "delete", "b1"}, inst(instance::Delete{"b1", false, false, {}})},
        RecordCase{"delete_flag_bundled_with_option",
                   {"zelk", "instance", "delete", "-yn", "dev-*"},
                   inst(instance::Delete{{}, true, false, "dev-*"})},
        RecordCase{"delete_flag_option_and_value_bundled",
                   {"zelk", "instance", "delete", "-ynx*"},
                   inst(instance::Delete{{}, true, false, "x*"})},
        RecordCase{"info_defaults", {"zelk", "instance", "info"}, inst(instance::Info{})},
        RecordCase{"info_json_and_bid", {"zelk", "instance", "info", "--json", "b1"}, inst(instance::Info{"b1", true})},
        RecordCase{"list_types_defaults", {"zelk", "instance", "list-types"}, inst(instance::ListTypes{})},
        RecordCase{"list_types_every_option",
                   {"zelk", "instance", "list-types", "-r", "us", "-v", "--json"},
                   inst(instance::ListTypes{"us", true, true})}),
    zelk_test::by_label);

// k8s Ssh records are {cluster, show, identity, remote command}. As with the top-level ssh, -i and
// --show are options only before the first command word and belong to the remote command after it.
// Both -i=k and --identity=k give "k".
INSTANTIATE_TEST_SUITE_P(
    K8s, ParseCliRecords,
    ::testing::Values(
        RecordCase{"list_defaults", {"zelk", "k8s", "list"}, kube(k8s::List{})},
        RecordCase{"list_every_option", {"zelk", "k8s", "list", "--all", "--json"}, kube(k8s::List{true, true})},
        RecordCase{"info_cluster_and_json", {"zelk", "k8s", "info", "c1", "--json"}, kube(k8s::Info{"c1", true})},
        RecordCase{"ssh_defaults", {"zelk", "k8s", "ssh"}, kube(k8s::Ssh{})},
        RecordCase{"ssh_cluster_and_command",
                   {"zelk", "k8s", "ssh", "my-cluster", "kubectl", "get", "pods", "-A"},
                   kube(k8s::Ssh{"my-cluster", false, {}, {"kubectl", "get", "pods", "-A"}})},
        RecordCase{"ssh_identity_before_the_command",
                   {"zelk", "k8s", "ssh", "my-cluster", "-i", "key.pem", "uptime"},
                   kube(k8s::Ssh{"my-cluster", false, "key.pem", {"uptime"}})},
        RecordCase{"ssh_identity_after_the_command_belongs_to_it",
                   {"zelk", "k8s", "ssh", "my-cluster", "uptime", "-i", "key.pem"},
                   kube(k8s::Ssh{"my-cluster", false, {}, {"uptime", "-i", "key.pem"}})},
        RecordCase{
            "ssh_show", {"zelk", "k8s", "ssh", "--show", "my-cluster"}, kube(k8s::Ssh{"my-cluster", true, {}, {}})},
        RecordCase{"ssh_show_after_the_command_belongs_to_it",
                   {"zelk", "k8s", "ssh", "my-cluster", "ls", "--show"},
                   kube(k8s::Ssh{"my-cluster", false, {}, {"ls", "--show"}})},
        RecordCase{"ssh_long_identity_with_equals",
                   {"zelk", "k8s", "ssh", "--identity=k", "c"},
                   kube(k8s::Ssh{"c", false, "k", {}})},
        RecordCase{
            "ssh_short_identity_with_equals", {"zelk", "k8s", "ssh", "-i=k", "c"}, kube(k8s::Ssh{"c", false, "k", {}})},
        RecordCase{"update_kubeconfig_defaults", {"zelk", "k8s", "update-kubeconfig"}, kube(k8s::UpdateKubeconfig{})},
        RecordCase{
            "update_kubeconfig_every_option",
            {"zelk", "k8s", "update-kubeconfig", "my-cluster", "-y", "--no-backup", "--skip-validation", "-i", "id"},
            kube(k8s::UpdateKubeconfig{"my-cluster", "id", true, true, true})}),
    zelk_test::by_label);

// Each text of `--state` stands for its own state, whatever the order of
// the list or of the enum.
TEST(StateChoices, EachTextGivesItsState) {
    // All ten --state texts, each paired with its own enum value.
    const std::vector<std::pair<std::string, StateFilter>> cases = {
        {"allocated", StateFilter::Allocated},   {"pending", StateFilter::Pending},     {"open", StateFilter::Open},
        {"starting", StateFilter::Starting},     {"running", StateFilter::Running},     {"paused", StateFilter::Paused},
        {"preempting", StateFilter::Preempting}, {"completed", StateFilter::Completed}, {"failed", StateFilter::Failed},
        {"cancelled", StateFilter::Cancelled},
    };
    for (const auto& [text, state] : cases) {
        // The text follows --state as a separate word rather than being joined with "=".
        auto parsed = parse_cli(zelk::command_table(), {"zelk", "instance", "list", "--state", text});
        ASSERT_TRUE(parsed.has_value()) << text << ": " << parsed.error().message;
        ASSERT_TRUE(parsed->command) << text;
        // record_as returns nullptr when the record is not an instance::List, so it is checked
        // before it is dereferenced.
        const auto* record = parsed->command->record_as<instance::List>();
        ASSERT_NE(record, nullptr) << text;
        // Comparing against the paired state, not a position, catches a text mapped through its
        // index in some list.
        EXPECT_EQ(record->state, state) << text;
    }
}

}  // namespace
}  // namespace zelk::command_line
