/*
 * Builds the table that describes zelk's whole command line: a root entry with the program's name,
 * about text and pass-through help, followed by every group and command in the order help lists
 * them. Each command entry pairs a space-separated path with its about text, the function that
 * runs it, and argument descriptions that each bind an argument name to a member of that command's
 * argument record. The table is built once, on the first call to command_table, and every later
 * call gets a reference to that same table.
 */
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

namespace zelk {

namespace {

using namespace command_line;

// Used by both "ssh" and "instance ssh", so the two help listings cannot drift apart.
constexpr const char* kSshAbout = "SSH into an instance by spot bid name, or interactively select an instance";
// Each --json flag in the table takes this text.
constexpr const char* kJsonHelp = "Output JSON for automation";
// Shared by the cluster positional of k8s info, k8s ssh and k8s update-kubeconfig.
constexpr const char* kClusterHelp = "Cluster name or FID (interactive if omitted)";
// Shared by the --identity option of k8s ssh and k8s update-kubeconfig.
constexpr const char* kIdentityHelp = "Path to SSH identity file (auto-detected if omitted)";
// Shared by the bid_name positional of instance delete and instance info.
constexpr const char* kBidNameHelp = "Bid name or FID (interactive if omitted)";

using commands::ssh::Ssh;

// `ssh` and `instance ssh` take the same arguments into the same record.
std::vector<Arg<Ssh>> ssh_args() {
    // Each call returns a new vector, so each of the two commands owns its own list. Passing
    // std::nullopt where other options pass a letter such as 'i' leaves --node without a short
    // form.
    return {
        positional("bid_name", &Ssh::bid_name,
                   "Spot bid name to connect to (if not provided, shows interactive picker)"),
        option("node", &Ssh::node, std::nullopt,
               "Node index for multi-instance tasks (remote commands default to all nodes; interactive default is "
               "0)"),
        flag("show", &Ssh::show, "Show the raw SSH command instead of executing it"),
        flag("no_wait", &Ssh::no_wait, "Don't wait for instance to become available (fail immediately if not running)"),
        trailing("command", &Ssh::command,
                 "Command to run on the remote instance (if not provided, starts interactive shell)"),
    };
}

// The aliases only shorten the argument record types that the member pointers below name. Each
// argument's member pointer must belong to the record that the command's run function takes.
std::vector<CommandEntry> build_commands() {
    namespace ci = commands::instance;
    namespace ck = commands::kubernetes;
    using IList = ci::List;
    using ICreate = ci::Create;
    using IDelete = ci::Delete;
    using IInfo = ci::Info;
    using ITypes = ci::ListTypes;
    using KList = ck::List;
    using KInfo = ck::Info;
    using KSsh = ck::Ssh;
    using KUpdate = ck::UpdateKubeconfig;
    // Order here is the order help shows. Each group entry sits directly before the commands whose
    // path begins with its name. In instance create, with_default gives --num_instances the text
    // "1". That value meets the at_least bound of 1 and matches the Create record's own default of
    // 1. The required() options have no default in the record: instance_type, region and
    // max_price_per_hour.
    return {
        command("ssh", kSshAbout, &commands::ssh::run_ssh, ssh_args()),

        group("instance", "Manage compute instances (spot bids)"),
        command("instance list", "List instances/bids", &ci::run_instance_list,
                {
                    flag("all", &IList::all, "Show all bids (default: active only)"),
                    choice("state", &IList::state, 's', "Filter by status", ci::state_choices),
                    option("limit", &IList::limit, std::nullopt, "Maximum number of bids to show"),
                    flag("json", &IList::json, kJsonHelp),
                }),
        command("instance create", "Create a new instance/bid", &ci::run_instance_create,
                {
                    required(option("instance_type", &ICreate::instance_type, 'i',
                                    "GPU instance type (e.g., a100, 8xa100, h100)")),
                    required(option("region", &ICreate::region, 'r', "Region (e.g., us-west1-b)")),
                    option("name", &ICreate::name, 'n', "Bid name (default: auto-generated)"),
                    required(option("max_price_per_hour", &ICreate::max_price_per_hour, 'm',
                                    "Maximum hourly price in USD (e.g., 8.0 or $8.0)")),
                    with_default(
                        at_least(
                            option("num_instances", &ICreate::num_instances, 'N', "Number of instances in the bid"), 1),
                        "1"),
                    option("project", &ICreate::project, 'p', "Project name (skip interactive selection)"),
                    option("k8s", &ICreate::k8s, std::nullopt, "Attach to Kubernetes cluster (name)"),
                    flag("wait", &ICreate::wait, "Wait for instances to start running"),
                    flag("dry_run", &ICreate::dry_run, 'd', "Validate configuration without submitting"),
                    flag("watch", &ICreate::watch, 'w', "Watch instance progress interactively"),
                    flag("json", &ICreate::json, kJsonHelp),
                }),
        command("instance delete", "Delete (cancel) an instance/bid", &ci::run_instance_delete,
                {
                    positional("bid_name", &IDelete::bid_name, kBidNameHelp),
                    flag("yes", &IDelete::yes, 'y', "Skip confirmation prompt"),
                    // One mode per line: each would drop the others' choice, and
                    // --all reaches every bid of the account.
                    conflicts_with(flag("all", &IDelete::all, "Cancel all active bids"), {"bid_name", "name_pattern"}),
                    conflicts_with(option("name_pattern", &IDelete::name_pattern, 'n',
                                          "Cancel bids matching wildcard pattern (e.g., 'dev-*')"),
                                   {"bid_name"}),
                }),
        command("instance info", "Show detailed info about an instance/bid", &ci::run_instance_info,
                {
                    positional("bid_name", &IInfo::bid_name, kBidNameHelp),
                    flag("json", &IInfo::json, kJsonHelp),
                }),
        command("instance list-types", "List available instance types", &ci::run_instance_list_types,
                {
                    option("region", &ITypes::region, 'r', "Filter by region"),
                    flag("verbose", &ITypes::verbose, 'v', "Show detailed GPU/memory info"),
                    flag("json", &ITypes::json, kJsonHelp),
                }),
        command("instance ssh", kSshAbout, &commands::ssh::run_ssh, ssh_args()),

        group("k8s", "Manage Kubernetes clusters"),
        command("k8s list", "List Kubernetes clusters", &ck::run_kubernetes_list,
                {
                    flag("all", &KList::all, "Show all clusters including terminated"),
                    flag("json", &KList::json, kJsonHelp),
                }),
        command("k8s info", "Show detailed information about a Kubernetes cluster", &ck::run_kubernetes_info,
                {
                    positional("cluster", &KInfo::cluster, kClusterHelp),
                    flag("json", &KInfo::json, kJsonHelp),
                }),
        command("k8s ssh", "SSH into Kubernetes cluster control node", &ck::run_kubernetes_ssh,
                {
                    positional("cluster", &KSsh::cluster, kClusterHelp),
                    flag("show", &KSsh::show, "Show the raw SSH command instead of executing it"),
                    option("identity", &KSsh::identity, 'i', kIdentityHelp),
                    trailing("command", &KSsh::command, "Command to run on the remote host"),
                }),
        command("k8s update-kubeconfig", "Fetch k8s cluster credentials and update local kubeconfig",
                &ck::run_kubernetes_update_kubeconfig,
                {
                    positional("cluster", &KUpdate::cluster, kClusterHelp),
                    option("identity", &KUpdate::identity, 'i', kIdentityHelp),
                    flag("yes", &KUpdate::yes, 'y', "Skip confirmation prompt"),
                    flag("no_backup", &KUpdate::no_backup, "Skip creating backup of existing kubeconfig"),
                    flag("skip_validation", &KUpdate::skip_validation, "Skip validation with kubectl"),
                }),
    };
}

// Root entry first, then the command list. The root's third text is the help shown for
// pass-through arguments.
CommandTable build_table() {
    return {RootEntry{"zelk", "Quorvan CLI", "Pass-through arguments for delegation to vantel CLI"}, build_commands()};
}

}  // namespace

// The reference stays valid for the rest of the program, because it points at a function-local
// static.
const command_line::CommandTable& command_table() {
    // A static local is initialised once, on first use; C++ makes that initialisation thread-safe.
    // Each later call skips build_table entirely.
    static const command_line::CommandTable table = build_table();
    return table;
}

}  // namespace zelk
