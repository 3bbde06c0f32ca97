#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/context.hpp"
#include "output/fid_names.hpp"
#include "util/command_error.hpp"

namespace zelk::commands::kubernetes {

struct Info {
    std::optional<std::string> cluster;
    bool json = false;
    friend bool operator==(const Info&, const Info&) = default;
};

Result<void> run_kubernetes_info(context::Context& ctx, const Info& args);

// The name of each listed key FID, in list order; "unknown" for a FID that
// is not among the project's keys. Views of the names held by `names`: a
// key listed many times is not copied each time.
std::vector<std::string_view> resolve_ssh_key_names(const std::vector<std::string>& fids,
                                                    const output::FidNames& names);

// The {"fid", "name"} object of one listed key FID.
nlohmann::json ssh_key_json(const std::string& fid, const output::FidNames& names);

}  // namespace zelk::commands::kubernetes
