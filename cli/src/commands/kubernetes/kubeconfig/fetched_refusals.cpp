#include "commands/kubernetes/kubeconfig/fetched_refusals.hpp"

#include <fmt/format.h>

#include "commands/kubernetes/kubeconfig/credentials.hpp"
#include "commands/kubernetes/kubeconfig/rename.hpp"
#include "commands/kubernetes/kubeconfig/yaml_merge_keys.hpp"
#include "support/expected.hpp"

namespace zelk::commands::kubernetes {

tl::unexpected<CommandError> refused_before_writing(std::string_view what) {
    return fail(fmt::format("The cluster's kubeconfig was refused: {}. Nothing was written or backed up.", what));
}

Result<void> refuse_unsafe_document(const yaml::FirstDocument& document) {
    ZELK_TRY(refuse_merge_keys(document));
    ZELK_TRY(refuse_collection_keys(document));
    return {};
}

Result<void> refuse_unsafe_entries(const KubeConfig& fetched, const std::string& context_name) {
    ZELK_TRY(refuse_local_file_fields(fetched));
    ZELK_TRY(refuse_proxied_clusters(fetched));
    ZELK_TRY(refuse_missing_entries(fetched));
    ZELK_TRY(refuse_clusters_without_server(fetched));
    ZELK_TRY(refuse_unreadable_servers(fetched));
    ZELK_TRY(refuse_entries_sharing_a_name(fetched, context_name));
    return {};
}

}  // namespace zelk::commands::kubernetes
