#pragma once
// Instance lists come bare or paired with more (the project they were listed
// under, a picker's flags). Helpers that only read the instance take either
// through `instance_of`.

#include <concepts>

#include "models/instance_model.hpp"

namespace zelk::output {

inline const quorvan::models::InstanceModel& instance_of(const quorvan::models::InstanceModel& instance) noexcept {
    return instance;
}

template <class Record>
requires requires(const Record& record) {
    { record.instance } -> std::convertible_to<const quorvan::models::InstanceModel&>;
}
const quorvan::models::InstanceModel& instance_of(const Record& record) noexcept { return record.instance; }

// A list element that holds, or is, an instance.
template <class Record>
concept InstanceRecord = requires(const Record& record) {
    { instance_of(record) } -> std::same_as<const quorvan::models::InstanceModel&>;
};

}  // namespace zelk::output
