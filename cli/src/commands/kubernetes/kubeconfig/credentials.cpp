#include "commands/kubernetes/kubeconfig/credentials.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/fetched_fields.hpp"
#include "commands/kubernetes/kubeconfig/fetched_text.hpp"
#include "commands/kubernetes/kubeconfig/server_url.hpp"
#include "term/outside_text.hpp"
#include "yaml/key_reading.hpp"

namespace zelk::commands::kubernetes {

namespace {

// A scalar as kubectl reads it, escaped and quoted for showing, so that a
// word from the fetched file can neither drive the terminal nor hide where
// it ends.
std::string shown(const yaml::Value& scalar) {
    return quoted_excerpt(yaml::string_as_read(scalar).value_or(scalar.text));
}

// Where kubectl sends an OIDC provider's requests: the issuer's host and
// port, or the whole issuer as written when it does not read as a URL with
// a host. The provider's discovery may name further hosts; this one kubectl
// contacts first, with the provider's client secret and refresh token.
std::string issuer_shown(const yaml::Value& issuer) {
    if (issuer.node != yaml::Value::Node::Scalar) return "(not a text)";
    const std::string text = yaml::string_as_read(issuer).value_or(issuer.text);
    const auto read = read_server_url(text);
    if (!read || !*read || (*read)->host.empty()) return quoted_excerpt(text);
    const ServerUrl& url = **read;
    return quoted_excerpt(url.port && !url.port->empty() ? fmt::format("{}:{}", url.host, *url.port)
                                                         : std::string(url.host));
}

// How much of a program's words the warning shows, and how much of its
// programs together. Each quote is an excerpt already, but a fetched file
// may give a program 100,000 arguments, or a user thousands of `exec` keys:
// quoted whole, the warning would be many times the file. Past these, what
// is left out is counted instead.
constexpr std::size_t kShownWordsBytes = std::size_t{64} << 10;
constexpr std::size_t kShownProgramsBytes = std::size_t{256} << 10;

std::string more(std::size_t count, std::string_view one, std::string_view several) {
    return fmt::format("{} more {}", count, count == 1 ? one : several);
}

// Appends to a program's text as many of its words (counted as `one` or
// `several`) as the first kShownWordsBytes of them hold, then how many did
// not fit.
template <class Shown>
void append_words(std::string& text, const std::vector<const yaml::Value*>& words, Shown shown, std::string_view one,
                  std::string_view several) {
    const std::size_t start = text.size();
    std::size_t shown_count = 0;
    for (const yaml::Value* word : words) {
        if (text.size() - start >= kShownWordsBytes) break;
        text += shown(*word);
        ++shown_count;
    }
    if (shown_count < words.size()) text += " ... (" + more(words.size() - shown_count, one, several) + ")";
}

// A text field (an `env` entry's name or value, a provider's setting) as
// kubectl reads it: left out or null, it is the empty text.
std::string text_field_shown(const yaml::Value* field) {
    if (field == nullptr || yaml::null_as_read(*field)) return quoted_excerpt("");
    if (field->node != yaml::Value::Node::Scalar) return "(not a text)";
    return shown(*field);
}

// The entries of an `exec` program's `env`, which kubectl adds to the
// environment it starts the program in. A variable can make a program run
// code that none of its words shows (BASH_ENV for a bash script, PERL5OPT,
// PYTHONSTARTUP, LD_PRELOAD for any program), so the warning shows them all.
std::vector<const yaml::Value*> env_entries(const yaml::Value& exec) {
    std::vector<const yaml::Value*> entries;
    if (const yaml::Value* listed = last_value(exec, "env")) {
        for (const auto& entry : listed->items) {
            if (entry.node == yaml::Value::Node::Mapping) entries.push_back(&entry);
        }
    }
    return entries;
}

std::string exec_program(const yaml::Value& exec) {
    const yaml::Value* command = last_value(exec, "command");
    std::string text = "exec ";
    text += command && command->node == yaml::Value::Node::Scalar ? shown(*command) : "(no command)";
    std::vector<const yaml::Value*> args;
    if (const yaml::Value* listed = last_value(exec, "args")) {
        for (const auto& arg : listed->items) {
            if (arg.node == yaml::Value::Node::Scalar) args.push_back(&arg);
        }
    }
    append_words(
        text, args, [](const yaml::Value& arg) { return ' ' + shown(arg); }, "argument", "arguments");
    const auto env = env_entries(exec);
    if (env.empty()) return text;
    text += " with env";
    append_words(
        text, env,
        [](const yaml::Value& entry) {
            return fmt::format(" {}={}", text_field_shown(last_value(entry, "name")),
                               text_field_shown(last_value(entry, "value")));
        },
        "variable", "variables");
    return text;
}

// Of the providers kubectl has had built in, OIDC has it contact the
// issuer's host itself, and the `gcp` provider of kubectl before 1.26 runs
// `cmd-path` with `cmd-args` (split at white space) for its token. The
// others read the provider's answer (`token-key`, `expiry-key`), hold
// secrets, or reach their vendor's fixed hosts.
std::string auth_provider_program(const yaml::Value& provider) {
    const yaml::Value* name = last_value(provider, "name");
    const bool named = name && name->node == yaml::Value::Node::Scalar;
    std::string text = fmt::format("auth-provider {}", named ? shown(*name) : std::string("(no name)"));
    const yaml::Value* config = last_value(provider, "config");
    if (config == nullptr) return text;
    append_words(
        text, set_values(*config, "idp-issuer-url"),
        [](const yaml::Value& issuer) { return fmt::format(" (kubectl would contact {})", issuer_shown(issuer)); },
        "issuer", "issuers");
    if (!named || yaml::string_as_read(*name) != "gcp") return text;
    const yaml::Value* args = last_value(*config, "cmd-args");
    const std::string with_args =
        args && is_set(*args) ? fmt::format(" with the arguments {}", text_field_shown(args)) : std::string();
    append_words(
        text, set_values(*config, "cmd-path"),
        [&with_args](const yaml::Value& path) {
            return fmt::format(" (kubectl before 1.26 would run {}{})", text_field_shown(&path), with_args);
        },
        "command", "commands");
    return text;
}

// Appends the programs the user names for its credentials.
void add_user_programs(const UserEntry& entry, std::vector<std::string>& programs) {
    for (const yaml::Value* exec : set_values(entry.user, "exec")) programs.push_back(exec_program(*exec));
    for (const yaml::Value* provider : set_values(entry.user, "auth-provider"))
        programs.push_back(auth_provider_program(*provider));
}

}  // namespace

std::vector<std::string> credential_programs(const KubeConfig& fetched) {
    std::vector<std::string> programs;
    for (const auto& entry : fetched.users) add_user_programs(entry, programs);
    return programs;
}

std::vector<std::string> context_credential_programs(const KubeConfig& written, const std::string& context) {
    // Every entry of a name counts, so that a second one cannot hide what
    // a reader taking another of them would run.
    std::vector<std::string> programs;
    for (const auto& context_entry : written.contexts) {
        if (context_entry.name != context) continue;
        for (const auto& user : written.users) {
            if (user.name == context_entry.context.user) add_user_programs(user, programs);
        }
    }
    return programs;
}

std::vector<std::string> programs_to_name(std::vector<std::string> fetched_programs, const KubeConfig& written,
                                          const std::string& context) {
    for (auto& program : context_credential_programs(written, context)) {
        if (std::find(fetched_programs.begin(), fetched_programs.end(), program) == fetched_programs.end())
            fetched_programs.push_back(std::move(program));
    }
    return fetched_programs;
}

std::string format_credential_program_warning(const std::vector<std::string>& programs, const std::string& context) {
    std::string text = "Warning: The cluster's kubeconfig has kubectl run a program for its credentials:\n";
    const std::size_t start = text.size();
    std::size_t named = 0;
    for (const auto& program : programs) {
        if (text.size() - start >= kShownProgramsBytes) break;
        text += fmt::format("  {}\n", program);
        ++named;
    }
    if (named < programs.size())
        text += fmt::format("  ... ({})\n", more(programs.size() - named, "program", "programs"));
    text += fmt::format(
        "zelk has not run it, so the kubeconfig was not validated. Check the program, then run "
        "`{}` yourself.\n",
        term::visible_command({"kubectl", "version", "--context", context}, {}));
    return text;
}

}  // namespace zelk::commands::kubernetes
