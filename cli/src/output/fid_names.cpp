/*
 * Looks up names by FID in the map filled at construction.
 */
#include "output/fid_names.hpp"

namespace zelk::output {

const std::string* FidNames::find(const std::string& fid) const {
    const auto found = names_.find(fid);
    return found != names_.end() ? &found->second : nullptr;
}

const std::string& FidNames::name_or_unknown(const std::string& fid) const {
    // A function-local static, so the returned reference stays valid after the call.
    static const std::string unknown = "unknown";
    const std::string* name = find(fid);
    return name != nullptr ? *name : unknown;
}

}  // namespace zelk::output
