/*
 * Builds nlohmann::json bodies shaped like the platform's replies, one builder per model, each
 * with every field present so that parsing and table code in tests meets a complete record. Each
 * builder takes the fid, and some take a name or project, and fills the rest with fixed values.
 * Nullable fields are written as explicit nulls and list fields as empty arrays, not left out.
 * created_ago gives timestamps relative to the running system clock, and page_json wraps records
 * in a page body with data and next_cursor.
 */
#pragma once
// Platform bodies for tests: each model with every field filled.

#include <chrono>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

namespace zelk_test {

using nlohmann::json;

inline json project_json(const std::string& fid, const std::string& name) {
    // The created_at text is the same fixed instant used by the other builders, so rows built from
    // different models show the same time.
    return {{"fid", fid}, {"name", name}, {"created_at", "2024-01-02T03:04:05Z"}};
}

inline json teammate_json(const std::string& fid) {
    return {{"id", "id-" + fid},
            {"fid", fid},
            {"user_name", "user " + fid},
            {"email", fid + "@x.test"},
            {"organization_role", "member"},
            {"project_ids", json::array()},
            {"deactivated_at", nullptr}};
}

inline json ssh_key_json(const std::string& fid) {
    return {{"fid", fid},
            {"name", "key " + fid},
            {"project", "p1"},
            {"public_key", "ssh-ed25519 AAAA"},
            {"created_at", "2024-01-02T03:04:05Z"},
            {"required", false}};
}

inline json instance_type_json(const std::string& fid, const std::string& name) {
    return {{"fid", fid},
            {"name", name},
            {"num_cpus", 8},
            {"cpu_type", "x86"},
            {"ram_gb", 64},
            {"num_gpus", 1},
            {"gpu_type", "G1"},
            {"gpu_memory_gb", 80},
            {"gpu_socket", "sxm"},
            {"local_storage_gb", 100},
            {"network_type", nullptr},
            {"ib_count", 0},
            {"bridge_count", 0}};
}

inline json auction_json(const std::string& fid) {
    return {{"fid", fid},
            {"instance_type", "it1"},
            {"region", "r1"},
            {"capacity", 3},
            {"last_instance_price", "$1.00"},
            {"lowest_allocated_price", nullptr},
            {"adjustable_memory", false},
            {"default_image_version", nullptr}};
}

// The name defaults to "bid", so tests that need distinct names pass one explicitly.
inline json bid_json(const std::string& fid, const std::string& name = "bid") {
    return {{"fid", fid},
            {"name", name},
            {"project", "p1"},
            {"created_by", "u1"},
            {"created_at", "2024-01-02T03:04:05Z"},
            {"deactivated_at", nullptr},
            {"limit_price", "$2.00"},
            {"instance_quantity", 1},
            {"instance_type", "it1"},
            {"region", "r1"},
            {"instances", json::array()},
            {"launch_specification",
             {{"volumes", json::array()},
              {"ssh_keys", json::array()},
              {"startup_script", nullptr},
              {"kubernetes_cluster", nullptr},
              {"image_version", nullptr},
              {"memory_gb", nullptr}}},
            {"status", "Allocated"}};
}

// The project defaults to "p1", the same project the other builders write, so the records agree
// unless a test asks otherwise.
inline json instance_json(const std::string& fid, const std::string& project = "p1") {
    return {{"fid", fid},
            {"name", "inst-" + fid},
            {"project", project},
            {"created_at", "2024-01-02T03:04:05Z"},
            {"created_by", "u1"},
            {"instance_type", "it1"},
            {"region", "r1"},
            {"bid", "b1"},
            {"reservation", nullptr},
            {"ssh_destination", nullptr},
            {"private_ip", nullptr},
            {"status", "STATUS_RUNNING"}};
}

inline json cluster_json(const std::string& fid, const std::string& name = "c") {
    return {{"fid", fid},
            {"project", "p1"},
            {"name", name},
            {"region", "r1"},
            {"created_at", "2024-01-02T03:04:05Z"},
            {"kube_host", nullptr},
            {"ssh_keys", json::array()},
            {"instances", json::array()},
            {"join_command", nullptr},
            {"status", "Available"},
            {"deleted_at", nullptr},
            {"k8s_version", "1.30"}};
}

// A creation time this long before now on the system clock, as the platform
// writes it; ages shown against the running clock then read the same on
// every day the test runs.
inline std::string created_ago(std::chrono::system_clock::duration age) {
    // The result has one-second precision because the format below has no fractional seconds.
    const std::time_t at = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
    std::tm parts{};
    // gmtime_r breaks the time down in UTC, which matches the trailing Z the format writes.
    gmtime_r(&at, &parts);
    char text[32];
    // The 32-byte buffer holds the 20 characters of "YYYY-MM-DDTHH:MM:SSZ" plus the terminator.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

inline json page_json(json data, json next_cursor = nullptr) {
    // A lone object becomes a one-element array, so page_json(project_json("p1", "a")) gives data
    // [that project]; an array is kept as given.
    if (data.is_object()) data = json::array({std::move(data)});
    return {{"data", std::move(data)}, {"next_cursor", std::move(next_cursor)}};
}

}  // namespace zelk_test
