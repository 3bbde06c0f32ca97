#pragma once
// The FIDs a cluster refers to (its project, its SSH keys, its instances)
// and the names they are shown by.

#include <string>
#include <vector>

#include "util/keyed_string_hash.hpp"

namespace zelk::output {

using FidSet = util::TextSet;

// FID to name, from records that carry both (projects, SSH keys).
class FidNames {
  public:
    FidNames() = default;

    // Of two records with one FID the later wins.
    template <class Record>
    explicit FidNames(const std::vector<Record>& records) {
        names_.reserve(records.size());
        for (const auto& record : records) names_.insert_or_assign(record.fid, record.name);
    }

    // The name of the FID, or nullptr when no record had it.
    const std::string* find(const std::string& fid) const;

    // The name of the FID, or "unknown" when no record had it.
    const std::string& name_or_unknown(const std::string& fid) const;

  private:
    util::TextMap<std::string> names_;
};

}  // namespace zelk::output
