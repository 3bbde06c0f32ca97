#pragma once
// The typed command line that every command body reads; nothing downstream
// ever sees the argument parser's own matches.

#include <cstdint>
#include <optional>
#include <string>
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
    friend bool operator==(const SshArgs&, const SshArgs&) = default;
};

namespace instance {
struct List {
    bool all = false;
    std::optional<StateFilter> state;
    std::optional<std::int32_t> limit;
    bool json = false;
    friend bool operator==(const List&, const List&) = default;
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
    friend bool operator==(const Create&, const Create&) = default;
};
struct Delete {
    std::optional<std::string> bid_name;
    bool yes = false;
    bool all = false;
    std::optional<std::string> name_pattern;
    friend bool operator==(const Delete&, const Delete&) = default;
};
struct Info {
    std::optional<std::string> bid_name;
    bool json = false;
    friend bool operator==(const Info&, const Info&) = default;
};
struct ListTypes {
    std::optional<std::string> region;
    bool verbose = false;
    bool json = false;
    friend bool operator==(const ListTypes&, const ListTypes&) = default;
};
}  // namespace instance

namespace k8s {
struct List {
    bool all = false;
    bool json = false;
    friend bool operator==(const List&, const List&) = default;
};
struct Info {
    std::optional<std::string> cluster;
    bool json = false;
    friend bool operator==(const Info&, const Info&) = default;
};
struct Ssh {
    std::optional<std::string> cluster;
    bool show = false;
    std::optional<std::string> identity;
    std::vector<std::string> command;
    friend bool operator==(const Ssh&, const Ssh&) = default;
};
struct UpdateKubeconfig {
    std::optional<std::string> cluster;
    std::optional<std::string> identity;
    bool yes = false;
    bool no_backup = false;
    bool skip_validation = false;
    friend bool operator==(const UpdateKubeconfig&, const UpdateKubeconfig&) = default;
};
}  // namespace k8s

// What the argument parser reports when it does not give a command line.
struct ParseError {
    enum class Kind { Help, Usage };
    Kind kind;
    std::string message;  // finished text, ready to print
};

}  // namespace zelk::cli
