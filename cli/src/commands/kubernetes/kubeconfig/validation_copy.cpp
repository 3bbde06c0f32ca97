#include "commands/kubernetes/kubeconfig/validation_copy.hpp"

#include <optional>

#include "commands/kubernetes/kubeconfig/local_file.hpp"
#include "commands/kubernetes/kubeconfig/model.hpp"
#include "commands/kubernetes/kubeconfig/yaml_form.hpp"
#include "support/expected.hpp"
#include "util/try_context.hpp"
#include "yaml/key_reading.hpp"

namespace zelk::commands::kubernetes {

namespace fs = std::filesystem;

namespace {

// kubectl's reading of a path field: a relative one is joined to the folder
// of the file that holds it, then cleaned; an absolute or empty one stays.
void make_absolute(yaml::Value& value, const fs::path& folder) {
    if (value.node != yaml::Value::Node::Scalar || value.is_null()) return;
    const std::optional<std::string> text = yaml::string_as_read(value);
    if (!text || text->empty() || text->front() == '/') return;
    value = yaml::Value::string((folder / *text).lexically_normal().native());
}

// Every key that reads as `field` counts: whichever of several kubectl
// takes, it finds the path made absolute.
void make_field_absolute(yaml::Value& body, std::string_view field, const fs::path& folder) {
    for (auto& entry : body.entries) {
        if (yaml::string_as_read(entry.key) == field) make_absolute(entry.value, folder);
    }
}

}  // namespace

Result<std::string> validation_copy(std::string_view written, const fs::path& kubeconfig, const std::string& context) {
    ZELK_TRY_ASSIGN(auto document, parse_kubeconfig(written));
    const fs::path folder = kubeconfig_folder(kubeconfig);

    KubeConfig copy;
    copy.api_version = std::move(document.api_version);
    copy.kind = std::move(document.kind);
    copy.current_context = std::move(document.current_context);
    copy.extra = std::move(document.extra);
    if (const ContextEntry* chosen = first_named(document.contexts, context)) {
        copy.contexts.push_back(*chosen);
        if (const ClusterEntry* cluster = first_named(document.clusters, chosen->context.cluster)) {
            copy.clusters.push_back(*cluster);
            auto& extra = copy.clusters.back().cluster.extra;
            if (auto found = extra.find("certificate-authority"); found != extra.end())
                make_absolute(found->second, folder);
        }
        if (const UserEntry* user = first_named(document.users, chosen->context.user)) {
            copy.users.push_back(*user);
            for (std::string_view field : {"tokenFile", "client-certificate", "client-key"})
                make_field_absolute(copy.users.back().user, field, folder);
        }
    }
    return kubeconfig_to_yaml(copy);
}

}  // namespace zelk::commands::kubernetes
