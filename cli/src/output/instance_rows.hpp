#pragma once
// The instances of one bid (`instance info`) or one cluster (`k8s info`): the
// filter down to the instances listed, the numbered table rows and the JSON
// objects. Records are either bare InstanceModels or any element holding one
// as `.instance` (such as an instance paired with its project).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "output/instance_access.hpp"
#include "term/table.hpp"
#include "util/text_view_set.hpp"

namespace zelk::output {

// One table row of an instance; the two row types below share it. It views
// the instance's texts; its number is made for it.
struct InstanceRow {
    std::string_view name;
    std::string_view status;      // the status's variant name, uncoloured
    std::string_view ssh_user;    // "ubuntu@" before the destination, or nothing
    std::string_view ssh;         // the SSH destination, or "-" without one
    std::string_view private_ip;  // the address, or "-" without one
    std::uint64_t index = 0;
    std::string number;  // the index as shown

    static constexpr std::array<std::string_view, 5> headers{"#", "Name", "Status", "SSH", "Private IP"};

    // The five cells in column order: index, name, status, ssh, private IP.
    std::array<term::Cell, 5> cells() const;
};

// A row of the instances of a bid.
struct BidInstanceRow : InstanceRow {};
// A row of the instances of a cluster.
struct ClusterInstanceRow : InstanceRow {};

// The row of one instance with the given number.
InstanceRow make_instance_row(const quorvan::models::InstanceModel& instance, std::uint64_t index);

// One row per record, in order, numbered from 0; the rows view the records.
template <class Row, InstanceRecord Record>
std::vector<Row> build_instance_row(const std::vector<Record>& records) {
    std::vector<Row> rows;
    rows.reserve(records.size());
    std::uint64_t index = 0;
    for (const auto& record : records) rows.push_back(Row{make_instance_row(instance_of(record), index++)});
    return rows;
}
// The rows view the records: a list that would be gone before they are shown
// is refused.
template <class Row, InstanceRecord Record>
std::vector<Row> build_instance_row(std::vector<Record>&& records) = delete;

// The JSON object of one instance: created_at, fid, name, private_ip,
// region, ssh_destination (as received, no prefix), status; absent values
// are null.
nlohmann::json make_instance_json(const quorvan::models::InstanceModel& instance);

// One object per record, in order.
template <InstanceRecord Record>
std::vector<nlohmann::json> build_instance_json(const std::vector<Record>& records) {
    std::vector<nlohmann::json> objects;
    objects.reserve(records.size());
    for (const auto& record : records) objects.push_back(make_instance_json(instance_of(record)));
    return objects;
}

// Keeps, in their order, the records whose instance FID equals one of the
// listed FIDs byte for byte; an empty FID list keeps nothing.
template <InstanceRecord Record>
std::vector<Record> retain_listed_instances(std::vector<Record> records, const std::vector<std::string>& fids) {
    const auto listed = util::view_set(fids);
    std::erase_if(records, [&listed](const Record& record) { return !listed.contains(instance_of(record).fid); });
    return records;
}

}  // namespace zelk::output
