/*
 * Turns one instance model into a table row of views plus its own number text, or into a JSON
 * object; cells() hands the row's parts to the table in column order.
 */
#include "output/instance_rows.hpp"

#include "output/json_document.hpp"

namespace zelk::output {

std::array<term::Cell, 5> InstanceRow::cells() const {
    // The SSH column is one cell with ssh_user as its prefix, so "ubuntu@" sits before the
    // destination.
    return {term::Cell::own(number), name, term::Cell::own(status), term::Cell::prefixed(ssh_user, ssh), private_ip};
}

InstanceRow make_instance_row(const quorvan::models::InstanceModel& instance, std::uint64_t index) {
    InstanceRow row;
    row.name = instance.name;
    row.status = quorvan::models::variant_name(instance.status);
    if (instance.ssh_destination) {
        row.ssh_user = "ubuntu@";
        row.ssh = *instance.ssh_destination;
    } else {
        row.ssh = "-";
    }
    // Views the instance's stored address, so the row must not outlive the instance.
    row.private_ip = instance.private_ip ? std::string_view(*instance.private_ip) : "-";
    row.index = index;
    // Index 7 shows as "7"; the row owns this string.
    row.number = std::to_string(index);
    return row;
}

nlohmann::json make_instance_json(const quorvan::models::InstanceModel& instance) {
    nlohmann::json object = nlohmann::json::object();
    object["fid"] = instance.fid;
    object["name"] = instance.name;
    object["status"] = quorvan::models::variant_name(instance.status);
    object["ssh_destination"] = text_or_null(instance.ssh_destination);
    object["private_ip"] = text_or_null(instance.private_ip);
    object["region"] = text_or_null(instance.region);
    object["created_at"] = instance.created_at;
    return object;
}

}  // namespace zelk::output
