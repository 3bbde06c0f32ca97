#include "dispatch.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "cli/parse_cli.hpp"
#include "commands/instance/create.hpp"
#include "commands/instance/delete.hpp"
#include "commands/instance/info.hpp"
#include "commands/instance/list.hpp"
#include "commands/instance/list_types.hpp"
#include "commands/kubernetes/info.hpp"
#include "commands/kubernetes/list.hpp"
#include "commands/kubernetes/ssh.hpp"
#include "commands/kubernetes/update_kubeconfig.hpp"
#include "commands/ssh.hpp"
#include "util/runtime.hpp"
#include "util/signal_watcher.hpp"

namespace zelk {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

Result<void> route(cli::InstanceCommands command) {
    namespace instance = commands::instance;
    return std::visit(Overloaded{
                          [](cli::instance::List& r) { return instance::run_instance_list(std::move(r)); },
                          [](cli::instance::Create& r) { return instance::run_instance_create(std::move(r)); },
                          [](cli::instance::Delete& r) { return instance::run_instance_delete(std::move(r)); },
                          [](cli::instance::Info& r) { return instance::run_instance_info(std::move(r)); },
                          [](cli::instance::ListTypes& r) { return instance::run_instance_list_types(std::move(r)); },
                          [](cli::SshArgs& r) { return commands::ssh::run_ssh(std::move(r)); },
                      },
                      command);
}

Result<void> route(cli::K8sCommands command) {
    namespace kubernetes = commands::kubernetes;
    return std::visit(Overloaded{
                          [](cli::k8s::List& r) { return kubernetes::run_k8s_list(std::move(r)); },
                          [](cli::k8s::Info& r) { return kubernetes::run_k8s_info(std::move(r)); },
                          [](cli::k8s::Ssh& r) { return kubernetes::run_k8s_ssh(std::move(r)); },
                          [](cli::k8s::UpdateKubeconfig& r) { return kubernetes::run_update_kubeconfig(std::move(r)); },
                      },
                      command);
}

Result<void> route(cli::Commands command) {
    return std::visit(Overloaded{
                          [](cli::SshCommand& c) { return commands::ssh::run_ssh(std::move(c.args)); },
                          [](cli::InstanceCommand& c) { return route(std::move(c.command)); },
                          [](cli::K8sCommand& c) { return route(std::move(c.command)); },
                      },
                      command);
}

void print_parse_error(const cli::ParseError& error) {
    std::FILE* stream = error.kind == cli::ParseError::Kind::Help ? stdout : stderr;
    std::fwrite(error.message.data(), 1, error.message.size(), stream);
    std::fflush(stream);
}

// Output written through C stdio must be out before the caller writes again.
struct FlushOnExit {
    FlushOnExit() = default;
    FlushOnExit(const FlushOnExit&) = delete;
    FlushOnExit& operator=(const FlushOnExit&) = delete;
    ~FlushOnExit() {
        std::fflush(stdout);
        std::fflush(stderr);
    }
};

Result<std::int32_t> run_routine(std::vector<std::string> args, util::Runtime& runtime) {
    // The watcher lasts until the runtime is dropped, after the tasks the
    // command spawned have been joined.
    runtime.hold(std::make_shared<util::SignalWatch>());
    FlushOnExit flush;

    auto parsed = cli::parse_cli(args);
    if (!parsed) {
        print_parse_error(parsed.error());
        return parsed.error().kind == cli::ParseError::Kind::Help ? 0 : 2;
    }
    if (!parsed->command) return -1;
    auto outcome = route(std::move(*parsed->command));
    if (!outcome) return tl::unexpected(std::move(outcome.error()));
    return 0;
}

}  // namespace

Result<std::int32_t> dispatch_command(std::vector<std::string> args) {
    if (auto* runtime = util::Runtime::current()) return run_routine(std::move(args), *runtime);
    util::Runtime runtime;
    return run_routine(std::move(args), runtime);
}

}  // namespace zelk
