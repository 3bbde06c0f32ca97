/*
 * Builds the command tree that parsing and help read. Helper constructors make ArgDef values for
 * flags, options and positionals, deriving their long and value names from the id, and command and
 * help_command make CommandDef nodes. build_cli_command assembles the root with a pass-through
 * trailing positional, a top-level ssh, the instance and k8s groups, and help. The find_* lookups
 * scan linearly and return pointers into the CommandDef's own vectors, which stay valid only while
 * that CommandDef and its vectors are left unchanged.
 */
#include "cli/definition.hpp"

#include <utility>

namespace zelk::cli {

namespace {

// Long name and value name follow from the id: `max_price_per_hour` is
// `--max-price-per-hour <MAX_PRICE_PER_HOUR>`.
std::string long_from_id(const std::string& id) {
    // Only underscores change; case is kept, so "no_wait" becomes "no-wait".
    std::string out = id;
    for (char& c : out) {
        if (c == '_') c = '-';
    }
    return out;
}

// Only ASCII a to z are raised; other bytes pass through, so "bid_name" becomes "BID_NAME".
std::string value_name_from_id(const std::string& id) {
    std::string out = id;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

ArgDef flag(std::string id, std::optional<char> short_name, std::string help) {
    ArgDef a;
    // The long name is derived before id is moved from on the next line; swapping these two lines
    // would derive it from a moved-from string.
    a.long_name = long_from_id(id);
    a.id = std::move(id);
    a.kind = ArgKind::Flag;
    a.short_name = short_name;
    // A flag takes no value, so it gets no value_name.
    a.value_type = ValueType::Bool;
    a.help = std::move(help);
    return a;
}

ArgDef option(std::string id, std::optional<char> short_name, ValueType type, std::string help) {
    ArgDef a;
    a.long_name = long_from_id(id);
    // Both names are derived before id is moved below, for the same reason as in flag.
    a.value_name = value_name_from_id(id);
    a.id = std::move(id);
    a.kind = ArgKind::Option;
    a.short_name = short_name;
    a.value_type = type;
    a.help = std::move(help);
    return a;
}

ArgDef required(ArgDef a) {
    a.required = true;
    return a;
}

ArgDef with_default(ArgDef a, std::string value) {
    a.default_value = std::move(value);
    return a;
}

ArgDef positional(std::string id, std::string help) {
    ArgDef a;
    // Positionals get a value name for help but no long or short name, so the long and short
    // lookups never match them.
    a.value_name = value_name_from_id(id);
    a.id = std::move(id);
    a.kind = ArgKind::Positional;
    a.value_type = ValueType::Text;
    a.help = std::move(help);
    return a;
}

// A last positional that swallows the rest of the line, hyphen words included.
ArgDef trailing_positional(std::string id, std::string help) {
    // Marked multiple, trailing and hyphen-tolerant so that words such as "-la" after it are kept
    // as its values instead of being read as options.
    ArgDef a = positional(std::move(id), std::move(help));
    a.multiple = true;
    a.trailing = true;
    a.allow_hyphen_values = true;
    return a;
}

CommandDef command(std::string name, std::string about, std::vector<ArgDef> args) {
    CommandDef c;
    c.name = std::move(name);
    c.about = std::move(about);
    c.args = std::move(args);
    return c;
}

// Groups get the automatic `help` subcommand last, as the help listing shows it.
CommandDef help_command() {
    CommandDef c;
    c.name = "help";
    c.about = kHelpAbout;
    c.is_help_command = true;
    ArgDef names = positional("command", "Print help for the subcommand(s)");
    // Multiple, so several names can follow, as in "help instance create".
    names.multiple = true;
    c.args.push_back(std::move(names));
    return c;
}

constexpr const char* kSshAbout = "SSH into an instance by spot bid name, or interactively select an instance";
constexpr const char* kJsonHelp = "Output JSON for automation";
constexpr const char* kClusterHelp = "Cluster name or FID (interactive if omitted)";
constexpr const char* kIdentityHelp = "Path to SSH identity file (auto-detected if omitted)";
constexpr const char* kBidNameHelp = "Bid name or FID (interactive if omitted)";

}  // namespace

const ArgDef* CommandDef::find_long(std::string_view wanted) const {
    for (const auto& a : args) {
        // Positionals are skipped, so only flags and options answer to a long name; when two share
        // one, the first declared wins.
        if (a.kind != ArgKind::Positional && a.long_name == wanted) return &a;
    }
    return nullptr;
}

const ArgDef* CommandDef::find_short(char letter) const {
    for (const auto& a : args) {
        // short_name is optional; an empty one never equals a letter, so arguments without a short
        // name are never found here.
        if (a.kind != ArgKind::Positional && a.short_name == letter) return &a;
    }
    return nullptr;
}

const ArgDef* CommandDef::find_arg(std::string_view id) const {
    for (const auto& a : args) {
        // Unlike the two lookups above, this matches any kind, positionals included, by id.
        if (a.id == id) return &a;
    }
    return nullptr;
}

const CommandDef* CommandDef::find_subcommand(std::string_view wanted) const {
    for (const auto& s : subcommands) {
        if (s.name == wanted) return &s;
    }
    return nullptr;
}

// Pointers are returned in declaration order and point into args, so they go stale if args is
// changed.
std::vector<const ArgDef*> CommandDef::positionals() const {
    std::vector<const ArgDef*> out;
    for (const auto& a : args) {
        if (a.kind == ArgKind::Positional) out.push_back(&a);
    }
    return out;
}

// Shared by the top-level ssh and instance ssh so both accept the same arguments; the trailing
// command comes last, after bid_name, so it takes whatever remains.
CommandDef add_ssh_args(CommandDef c) {
    c.args.push_back(positional("bid_name", "Spot bid name to connect to (if not provided, shows interactive picker)"));
    c.args.push_back(option("node", std::nullopt, ValueType::Int32,
                            "Node index for multi-instance tasks (remote commands default to all "
                            "nodes; interactive default is 0)"));
    c.args.push_back(flag("show", std::nullopt, "Show the raw SSH command instead of executing it"));
    c.args.push_back(
        flag("no_wait", std::nullopt, "Don't wait for instance to become available (fail immediately if not running)"));
    c.args.push_back(trailing_positional(
        "command", "Command to run on the remote instance (if not provided, starts interactive shell)"));
    return c;
}

CommandDef add_instance_subcommands(CommandDef instance) {
    instance.subcommands.push_back(
        command("list", "List instances/bids",
                {
                    flag("all", std::nullopt, "Show all bids (default: active only)"),
                    option("state", 's', ValueType::StateFilter, "Filter by status"),
                    option("limit", std::nullopt, ValueType::Int32, "Maximum number of bids to show"),
                    flag("json", std::nullopt, kJsonHelp),
                }));
    // Three options are required; num_instances defaults to the text "1", which is read with its
    // Int32 type like any typed value.
    instance.subcommands.push_back(command(
        "create", "Create a new instance/bid",
        {
            required(option("instance_type", 'i', ValueType::Text, "GPU instance type (e.g., a100, 8xa100, h100)")),
            required(option("region", 'r', ValueType::Text, "Region (e.g., us-west1-b)")),
            option("name", 'n', ValueType::Text, "Bid name (default: auto-generated)"),
            required(
                option("max_price_per_hour", 'm', ValueType::Price, "Maximum hourly price in USD (e.g., 8.0 or $8.0)")),
            with_default(option("num_instances", 'N', ValueType::Int32, "Number of instances in the bid"), "1"),
            option("project", 'p', ValueType::Text, "Project name (skip interactive selection)"),
            option("k8s", std::nullopt, ValueType::Text, "Attach to Kubernetes cluster (name)"),
            flag("wait", std::nullopt, "Wait for instances to start running"),
            flag("dry_run", 'd', "Validate configuration without submitting"),
            flag("watch", 'w', "Watch instance progress interactively"),
            flag("json", std::nullopt, kJsonHelp),
        }));
    // Here -n is name_pattern while in create it is name; short names only have to be distinct
    // within one command.
    instance.subcommands.push_back(command(
        "delete", "Delete (cancel) an instance/bid",
        {
            positional("bid_name", kBidNameHelp),
            flag("yes", 'y', "Skip confirmation prompt"),
            flag("all", std::nullopt, "Cancel all active bids"),
            option("name_pattern", 'n', ValueType::Text, "Cancel bids matching wildcard pattern (e.g., 'dev-*')"),
        }));
    instance.subcommands.push_back(command("info", "Show detailed info about an instance/bid",
                                           {
                                               positional("bid_name", kBidNameHelp),
                                               flag("json", std::nullopt, kJsonHelp),
                                           }));
    instance.subcommands.push_back(command("list-types", "List available instance types",
                                           {
                                               option("region", 'r', ValueType::Text, "Filter by region"),
                                               flag("verbose", 'v', "Show detailed GPU/memory info"),
                                               flag("json", std::nullopt, kJsonHelp),
                                           }));
    // Built through add_ssh_args, so it matches the top-level ssh exactly.
    instance.subcommands.push_back(add_ssh_args(command("ssh", kSshAbout, {})));
    // help_command is appended last so it is listed after the other subcommands.
    instance.subcommands.push_back(help_command());
    return instance;
}

CommandDef add_k8s_subcommands(CommandDef k8s) {
    k8s.subcommands.push_back(command("list", "List Kubernetes clusters",
                                      {
                                          flag("all", std::nullopt, "Show all clusters including terminated"),
                                          flag("json", std::nullopt, kJsonHelp),
                                      }));
    k8s.subcommands.push_back(command("info", "Show detailed information about a Kubernetes cluster",
                                      {
                                          positional("cluster", kClusterHelp),
                                          flag("json", std::nullopt, kJsonHelp),
                                      }));
    // In k8s ssh, -i means identity, while in instance create it means instance_type.
    k8s.subcommands.push_back(
        command("ssh", "SSH into Kubernetes cluster control node",
                {
                    positional("cluster", kClusterHelp),
                    flag("show", std::nullopt, "Show the raw SSH command instead of executing it"),
                    option("identity", 'i', ValueType::Text, kIdentityHelp),
                    trailing_positional("command", "Command to run on the remote host"),
                }));
    k8s.subcommands.push_back(
        command("update-kubeconfig", "Fetch k8s cluster credentials and update local kubeconfig",
                {
                    positional("cluster", kClusterHelp),
                    option("identity", 'i', ValueType::Text, kIdentityHelp),
                    flag("yes", 'y', "Skip confirmation prompt"),
                    flag("no_backup", std::nullopt, "Skip creating backup of existing kubeconfig"),
                    flag("skip_validation", std::nullopt, "Skip validation with kubectl"),
                }));
    k8s.subcommands.push_back(help_command());
    return k8s;
}

CommandDef build_cli_command() {
    CommandDef root;
    root.name = "zelk";
    // The root's trailing positional collects every word that names no subcommand, for delegation.
    ArgDef args = trailing_positional("args", "Pass-through arguments for delegation to vantel CLI");
    root.args.push_back(std::move(args));

    root.subcommands.push_back(add_ssh_args(command("ssh", kSshAbout, {})));

    CommandDef instance = command("instance", "", {});
    // subcommand_required makes the group unusable without one of its subcommands.
    instance.subcommand_required = true;
    instance = add_instance_subcommands(std::move(instance));
    instance.about = "Manage compute instances (spot bids)";
    root.subcommands.push_back(std::move(instance));

    CommandDef k8s = command("k8s", "", {});
    k8s.subcommand_required = true;
    k8s = add_k8s_subcommands(std::move(k8s));
    k8s.about = "Manage Kubernetes clusters";
    root.subcommands.push_back(std::move(k8s));

    // The root's help is added after the groups, so it is listed last.
    root.subcommands.push_back(help_command());
    root.about = "Quorvan CLI";
    return root;
}

}  // namespace zelk::cli
