/*
 * Builds request JSON by hand, appending key after key in a fixed order with the json_writer
 * string escaping. The launch specification is appended in place inside the create-bid body. The
 * sort direction goes out as a quoted JSON string.
 */
#include "models/request_bodies.hpp"

#include "models/json_writer.hpp"

namespace quorvan::models {
namespace {

void append_key(std::string& out, std::string_view key) {
    append_json_string(out, key);
    out += ':';
}

void append_string_list(std::string& out, const std::vector<std::string>& list) {
    out += '[';
    bool first = true;
    for (const auto& text : list) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, text);
    }
    out += ']';
}

// This writes the comma before its key, so it must come after at least one member. In the launch
// specification it always follows ssh_keys.
void append_optional_string(std::string& out, std::string_view key, const std::optional<std::string>& value) {
    if (!value) return;
    out += ',';
    append_key(out, key);
    append_json_string(out, *value);
}

}  // namespace

std::string_view sort_direction_wire(SortDirection direction) noexcept {
    // Any value other than Desc gives "asc".
    return direction == SortDirection::Desc ? "desc" : "asc";
}

void serialize_launch_specification_model(std::string& out, const LaunchSpecificationModel& launch) {
    // volumes and ssh_keys are always written, so an empty list becomes [] and is never left out.
    out += '{';
    append_key(out, "volumes");
    append_string_list(out, launch.volumes);
    out += ',';
    append_key(out, "ssh_keys");
    append_string_list(out, launch.ssh_keys);
    append_optional_string(out, "startup_script", launch.startup_script);
    append_optional_string(out, "kubernetes_cluster", launch.kubernetes_cluster);
    append_optional_string(out, "image_version", launch.image_version);
    if (launch.memory_gb) {
        out += ',';
        append_key(out, "memory_gb");
        // memory_gb goes out bare, in std::to_string's form, not as a JSON string.
        out += std::to_string(*launch.memory_gb);
    }
    out += '}';
}

std::string serialize_create_bid_request(const CreateBidRequest& request) {
    std::string out;
    out += '{';
    append_key(out, "project");
    append_json_string(out, request.project);
    out += ',';
    append_key(out, "region");
    append_json_string(out, request.region);
    out += ',';
    append_key(out, "instance_type");
    append_json_string(out, request.instance_type);
    out += ',';
    append_key(out, "limit_price");
    // limit_price is sent as a JSON string, not a number.
    append_json_string(out, request.limit_price);
    out += ',';
    append_key(out, "instance_quantity");
    // instance_quantity is the only bare number in the body.
    out += std::to_string(request.instance_quantity);
    out += ',';
    append_key(out, "name");
    append_json_string(out, request.name);
    out += ',';
    append_key(out, "launch_specification");
    // The nested object is appended directly into out, between the key and the closing brace.
    serialize_launch_specification_model(out, request.launch_specification);
    out += '}';
    return out;
}

std::string serialize_sort_direction(SortDirection direction) { return json_string(sort_direction_wire(direction)); }

}  // namespace quorvan::models
