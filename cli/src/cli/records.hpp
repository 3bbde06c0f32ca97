#pragma once
// The typed command line that every command body reads; nothing downstream
// ever sees the argument parser's own matches.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelk::cli {

// Values of `instance list --state`, in the order they are matched and listed.
enum class StateFilter {
    Allocated,
    Pending,
    Open,
    Starting,
    Running,
    Paused,
    Preempting,
    Completed,
    Failed,
    Cancelled,
};

struct SshArgs {
    std::optional<std::string> bid_name;
    std::optional<std::int32_t> node;
    bool show = false;
    bool no_wait = false;
    std::vector<std::string> command;
};

namespace instance {
struct List {
    bool all = false;
    std::optional<StateFilter> state;
    std::optional<std::int32_t> limit;
    bool json = false;
};
struct Create {
    std::string instance_type;
    std::string region;
    std::optional<std::string> name;
    double max_price_per_hour = 0.0;
    std::int32_t num_instances = 1;
    std::optional<std::string> project;
    std::optional<std::string> k8s;
    bool wait = false;
    bool dry_run = false;
    bool watch = false;
    bool json = false;
};
struct Delete {
    std::optional<std::string> bid_name;
    bool yes = false;
    bool all = false;
    std::optional<std::string> name_pattern;
};
struct Info {
    std::optional<std::string> bid_name;
    bool json = false;
};
struct ListTypes {
    std::optional<std::string> region;
    bool verbose = false;
    bool json = false;
};
}  // namespace instance

using InstanceCommands = std::variant<instance::List, instance::Create, instance::Delete,
                                      instance::Info, instance::ListTypes, SshArgs>;

namespace k8s {
struct List {
    bool all = false;
    bool json = false;
};
struct Info {
    std::optional<std::string> cluster;
    bool json = false;
};
struct Ssh {
    std::optional<std::string> cluster;
    bool show = false;
    std::optional<std::string> identity;
    std::vector<std::string> command;
};
struct UpdateKubeconfig {
    std::optional<std::string> cluster;
    std::optional<std::string> identity;
    bool yes = false;
    bool no_backup = false;
    bool skip_validation = false;
};
}  // namespace k8s

using K8sCommands = std::variant<k8s::List, k8s::Info, k8s::Ssh, k8s::UpdateKubeconfig>;

// `ssh` at the top level and `instance ssh` carry the same record.
struct SshCommand {
    SshArgs args;
};
struct InstanceCommand {
    InstanceCommands command;
};
struct K8sCommand {
    K8sCommands command;
};
using Commands = std::variant<SshCommand, InstanceCommand, K8sCommand>;

struct Cli {
    std::optional<Commands> command;
    std::vector<std::string> args;
};

// What the argument parser reports when it does not give a Cli.
struct ParseError {
    enum class Kind { Help, Usage };
    Kind kind;
    std::string message;  // finished text, ready to print
};

}  // namespace zelk::cli
