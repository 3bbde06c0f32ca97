#pragma once
// The YAML form of the kubeconfig document: one document in, one block-style
// document out (no "---", final line break). Reading refuses a second
// document, duplicate fields, nodes of the wrong kind and text that is not
// UTF-8; the error says what is wrong and where ("clusters[0].cluster.server:
// invalid type: sequence, expected a string at line 5 column 13"). A field
// left out reads as kubectl reads it: empty (a name, server, context's
// cluster or user) or absent (the optional ones).

#include <string>
#include <string_view>

#include "commands/kubernetes/kubeconfig/model.hpp"
#include "util/command_error.hpp"
#include "yaml/composer.hpp"

namespace zelk::commands::kubernetes {

Result<KubeConfig> parse_kubeconfig(std::string_view text);

// A kubeconfig fetched from a cluster, composed already for a caller that
// also looks at the tree itself. It is written back for kubectl to read, so
// its string fields read as kubectl reads them: a null in any spelling,
// also tagged `!!null` in quotes, is a field left out (the empty text, or
// absent), where `parse_kubeconfig` keeps the text of a tagged or required
// field's null.
Result<KubeConfig> read_fetched_kubeconfig(const yaml::FirstDocument& document);

Result<std::string> kubeconfig_to_yaml(const KubeConfig& config);

}  // namespace zelk::commands::kubernetes
