#pragma once
// What one run hands to every command body: standard output and error, the
// prompts, the environment read at the start, the clock, and the platform
// configuration, built from the environment the first time a command asks
// for it.
//
//     Result<void> run_instance_list(context::Context& ctx, const commands::instance::List& args) {
//         ZELK_TRY_ASSIGN(auto config, ctx.api());
//         ctx.out.print("Fetching bids...\n");

#include <functional>
#include <optional>

#include "context/clock.hpp"
#include "context/environment.hpp"
#include "context/error_output.hpp"
#include "context/output.hpp"
#include "context/prompter.hpp"
#include "http/api_configuration.hpp"
#include "util/command_error.hpp"

namespace zelk::context {

using ApiConfigurationFactory = std::function<Result<quorvan::http::ApiConfiguration>(const Environment&)>;

class Context {
  public:
    Context(Output& output, ErrorOutput& errors, Prompter& prompter, Environment environment, Clock time,
            ApiConfigurationFactory api_factory)
        : out(output),
          err(errors),
          prompts(output, prompter),
          env(std::move(environment)),
          clock(std::move(time)),
          api_factory_(std::move(api_factory)) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Output& out;
    ErrorOutput& err;
    Prompts prompts;
    const Environment env;
    const Clock clock;

    // The configuration of this run (copies share its one HTTP client), its
    // requests timed on `clock`. A failure is not kept: the next call tries
    // again.
    Result<quorvan::http::ApiConfiguration> api();

  private:
    ApiConfigurationFactory api_factory_;
    std::optional<quorvan::http::ApiConfiguration> api_;
};

}  // namespace zelk::context
