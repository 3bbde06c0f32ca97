#pragma once
// A kubeconfig read from a test's own text.

#include <stdexcept>
#include <string>

#include "commands/kubernetes/kubeconfig/yaml_form.hpp"

namespace zelk::commands::kubernetes {

// The document `text` reads as. A text that does not read ends the test
// there: GoogleTest reports the exception and goes on with the next test.
// Handing back an empty document instead would let the lines after it
// index entries that are not there, and take the whole binary down.
inline KubeConfig read(const std::string& text) {
    auto config = parse_kubeconfig(text);
    if (!config)
        throw std::runtime_error("the test's kubeconfig does not read: " + config.error().message() + "\n" + text);
    return std::move(*config);
}

}  // namespace zelk::commands::kubernetes
