#include "commands/kubernetes/kubeconfig/credentials.hpp"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/fetched_refusals.hpp"
#include "commands/kubernetes/kubeconfig/fetched_text.hpp"
#include "commands/kubernetes/kubeconfig/server_url.hpp"
#include "term/outside_text.hpp"
#include "yaml/key_reading.hpp"

namespace zelk::commands::kubernetes {

namespace {

// Set: neither null nor an empty text, which kubectl both takes as unset.
bool is_set(const yaml::Value& value) {
    return !value.is_null() && !(value.node == yaml::Value::Node::Scalar && value.text.empty());
}

// The set values under `field` in a user's mapping as kubectl reads it:
// under every key that reads as that text, however it is quoted, tagged or
// base64-encoded. kubectl takes the last of several such keys; all of them
// count here, so that an unset one cannot hide a set one.
std::vector<const yaml::Value*> set_values(const yaml::Value& body, std::string_view field) {
    std::vector<const yaml::Value*> values;
    for (const auto& entry : body.entries) {
        if (yaml::string_as_read(entry.key) == field && is_set(entry.value)) values.push_back(&entry.value);
    }
    return values;
}

// The value under the last key that reads as `field`: the one kubectl
// takes. Nothing when there is none.
const yaml::Value* last_value(const yaml::Value& body, std::string_view field) {
    const yaml::Value* last = nullptr;
    for (const auto& entry : body.entries) {
        if (yaml::string_as_read(entry.key) == field) last = &entry.value;
    }
    return last;
}

// A scalar as kubectl reads it, escaped and quoted for showing, so that a
// word from the fetched file can neither drive the terminal nor hide where
// it ends.
std::string shown(const yaml::Value& scalar) {
    return quoted_excerpt(yaml::string_as_read(scalar).value_or(scalar.text));
}

tl::unexpected<CommandError> local_file_refused(std::string_view kind, const std::string& name,
                                                std::string_view field) {
    return refused_before_writing(fmt::format(
        "{} {} sets `{}`, which names a file on this machine (kubectl would read that file and send it to the "
        "cluster)",
        kind, quoted_excerpt(name), field));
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

// Appends the programs the user names for its credentials.
void add_user_programs(const UserEntry& entry, std::vector<std::string>& programs) {
    for (const yaml::Value* exec : set_values(entry.user, "exec")) {
        const yaml::Value* command = last_value(*exec, "command");
        std::string text = "exec ";
        text += command && command->node == yaml::Value::Node::Scalar ? shown(*command) : "(no command)";
        if (const yaml::Value* args = last_value(*exec, "args")) {
            for (const auto& arg : args->items) {
                if (arg.node == yaml::Value::Node::Scalar) text += ' ' + shown(arg);
            }
        }
        programs.push_back(std::move(text));
    }
    for (const yaml::Value* provider : set_values(entry.user, "auth-provider")) {
        const yaml::Value* name = last_value(*provider, "name");
        std::string text =
            fmt::format("auth-provider {}",
                        name && name->node == yaml::Value::Node::Scalar ? shown(*name) : std::string("(no name)"));
        if (const yaml::Value* config = last_value(*provider, "config")) {
            for (const yaml::Value* issuer : set_values(*config, "idp-issuer-url"))
                text += fmt::format(" (kubectl would contact {})", issuer_shown(*issuer));
        }
        programs.push_back(std::move(text));
    }
}

tl::unexpected<CommandError> missing_entry_refused(const std::string& context, std::string_view kind,
                                                   const std::string& name) {
    return refused_before_writing(
        fmt::format("context {} names the {} {}, which the file does not define (the context would use what your "
                    "own kubeconfig holds instead)",
                    quoted_excerpt(context), kind, quoted_excerpt(name)));
}

// The cluster's value of an extra key that it sets, else nothing. Extra
// keys of a cluster are written back as plain text, so kubectl reads
// exactly the key held here.
const yaml::Value* set_extra(const ClusterData& cluster, const std::string& key) {
    const auto found = cluster.extra.find(key);
    return found != cluster.extra.end() && is_set(found->second) ? &found->second : nullptr;
}

}  // namespace

Result<void> refuse_local_file_fields(const KubeConfig& fetched) {
    for (const auto& entry : fetched.clusters) {
        if (set_extra(entry.cluster, "certificate-authority"))
            return local_file_refused("cluster", entry.name, "certificate-authority");
    }
    for (const auto& entry : fetched.users) {
        for (std::string_view field : {"tokenFile", "client-certificate", "client-key"}) {
            if (!set_values(entry.user, field).empty()) return local_file_refused("user", entry.name, field);
        }
    }
    return {};
}

Result<void> refuse_missing_entries(const KubeConfig& fetched) {
    for (const auto& entry : fetched.contexts) {
        if (!first_named(fetched.clusters, entry.context.cluster))
            return missing_entry_refused(entry.name, "cluster", entry.context.cluster);
        if (!first_named(fetched.users, entry.context.user))
            return missing_entry_refused(entry.name, "user", entry.context.user);
    }
    return {};
}

Result<void> refuse_clusters_without_server(const KubeConfig& fetched) {
    // kubectl reads a missing or null server as the empty text, as the model holds it.
    for (const auto& entry : fetched.clusters) {
        if (entry.cluster.server.empty())
            return refused_before_writing(fmt::format(
                "cluster {} has no server (kubectl would send its requests unencrypted to http://localhost:8080)",
                quoted_excerpt(entry.name)));
    }
    return {};
}

Result<void> refuse_unreadable_servers(const KubeConfig& fetched) {
    for (const auto& entry : fetched.clusters) {
        const auto read = read_server_url(entry.cluster.server);
        if (!read)
            return refused_before_writing(fmt::format("cluster {} has the server {}, which does not read as a URL ({})",
                                                      quoted_excerpt(entry.name), quoted_excerpt(entry.cluster.server),
                                                      read.error()));
    }
    return {};
}

Result<void> refuse_proxied_clusters(const KubeConfig& fetched) {
    for (const auto& entry : fetched.clusters) {
        if (set_extra(entry.cluster, "proxy-url"))
            return refused_before_writing(
                fmt::format("cluster {} sets `proxy-url` (kubectl would send its requests, credentials included, "
                            "through the proxy it names instead of straight to the cluster)",
                            quoted_excerpt(entry.name)));
    }
    return {};
}

Result<void> refuse_undefined_context(const KubeConfig* local, const KubeConfig& renamed, const std::string& context) {
    if (first_named(renamed.contexts, context) || (local && first_named(local->contexts, context))) return {};
    return refused_before_writing(
        fmt::format("it defines no context, and your kubeconfig has no context {} to keep (it would become the current "
                    "context without being defined)",
                    quoted_excerpt(context)));
}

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
    for (const auto& program : programs) text += fmt::format("  {}\n", program);
    text += fmt::format(
        "zelk has not run it, so the kubeconfig was not validated. Check the program, then run "
        "`{}` yourself.\n",
        term::visible_command({"kubectl", "version", "--context", context}, {}));
    return text;
}

}  // namespace zelk::commands::kubernetes
