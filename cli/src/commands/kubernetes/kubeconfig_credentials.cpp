/*
 * Checks a kubeconfig fetched from a cluster before it is written on this machine.
 * `refuse_local_file_fields` fails on the first cluster or user entry that sets a field naming a
 * local file. `credential_programs` lists, for each user, the exec command with its arguments and
 * the auth-provider name that kubectl would run, and `format_credential_program_warning` turns
 * that list into a warning. A field counts only when set, so a null or an empty text is passed
 * over, as kubectl passes it over.
 */
#include "commands/kubernetes/kubeconfig_credentials.hpp"

#include <string_view>

#include <fmt/format.h>

namespace zelk::commands::kubernetes {

namespace {

// Escaped and quoted, so that a name from the fetched file can neither
// drive the terminal nor hide where one word ends.
std::string quoted(const std::string& text) { return fmt::format("{:?}", text); }

// Set: neither null nor an empty text, which kubectl both takes as unset.
bool is_set(const yaml::Value& value) {
    return !value.is_null() && !(value.node == yaml::Value::Node::Scalar && value.text.empty());
}

// Gives the value under `key` only when it is set, so a missing key, a null and an empty text all
// come back as nullptr and callers need a single test.
const yaml::Value* set_field(const yaml::Value& body, std::string_view key) {
    const yaml::Value* value = yaml::find_key(body, key);
    return value != nullptr && is_set(*value) ? value : nullptr;
}

tl::unexpected<CommandError> local_file_refused(std::string_view kind, const std::string& name,
                                                std::string_view field) {
    return fail(
        fmt::format("The cluster's kubeconfig was refused: {} {} sets `{}`, which names a file on this machine "
                    "(kubectl would read that file and send it to the cluster). Nothing was written.",
                    kind, quoted(name), field));
}

}  // namespace

Result<void> refuse_local_file_fields(const KubeConfig& fetched) {
    for (const auto& entry : fetched.clusters) {
        // `certificate-authority` is looked up by name among the cluster's extra fields, not in a
        // member of its own.
        const auto found = entry.cluster.extra.find("certificate-authority");
        if (found != entry.cluster.extra.end() && is_set(found->second))
            return local_file_refused("cluster", entry.name, "certificate-authority");
    }
    for (const auto& entry : fetched.users) {
        // Clusters are checked before users, and within a user these fields in this order, so only
        // the first offending entry and field is reported.
        for (std::string_view field : {"tokenFile", "client-certificate", "client-key"}) {
            if (set_field(entry.user, field)) return local_file_refused("user", entry.name, field);
        }
    }
    return {};
}

std::vector<std::string> credential_programs(const KubeConfig& fetched) {
    std::vector<std::string> programs;
    for (const auto& entry : fetched.users) {
        if (const yaml::Value* exec = set_field(entry.user, "exec")) {
            std::string text = "exec";
            const yaml::Value* command = yaml::find_key(*exec, "command");
            text += ' ';
            // A missing or non-scalar command is shown as a placeholder rather than dropped, so
            // the warning still names this user's exec. Args items that are not scalars are left
            // out of the line.
            text += command && command->node == yaml::Value::Node::Scalar ? quoted(command->text) : "(no command)";
            if (const yaml::Value* args = yaml::find_key(*exec, "args")) {
                for (const auto& arg : args->items) {
                    if (arg.node == yaml::Value::Node::Scalar) text += ' ' + quoted(arg.text);
                }
            }
            programs.push_back(std::move(text));
        }
        if (const yaml::Value* provider = set_field(entry.user, "auth-provider")) {
            const yaml::Value* name = yaml::find_key(*provider, "name");
            programs.push_back(fmt::format("auth-provider {}", name && name->node == yaml::Value::Node::Scalar
                                                                   ? quoted(name->text)
                                                                   : std::string("(no name)")));
        }
    }
    return programs;
}

// Puts one program on each line, indented by two spaces, then the command to check the context by
// hand.
std::string format_credential_program_warning(const std::vector<std::string>& programs, const std::string& context) {
    std::string text = "Warning: The cluster's kubeconfig has kubectl run a program for its credentials:\n";
    for (const auto& program : programs) text += fmt::format("  {}\n", program);
    text += fmt::format(
        "zelk has not run it, so the kubeconfig was not validated. Check the program, then run "
        "`kubectl version --context {}` yourself.\n",
        context);
    return text;
}

}  // namespace zelk::commands::kubernetes
