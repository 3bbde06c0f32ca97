/*
 * Lets a test run one body decoder picked by name and build JSON bodies from ordered key and value
 * lists. `decode_with` visits every registered decoder, keeps the result of the one whose name
 * matches, and throws if none does. Member lists for several models are built once in function
 * statics. A test takes one, changes a member with `with`, and renders it with `object`, so each
 * case differs from a fixed body in a single field.
 */
#pragma once
// Runs any body decoder by name and reduces its result to "decoded" or the
// decoding error, so one table can hold bodies for every model.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/decode_error.hpp"
#include "models/body_decoders.hpp"

namespace quorvan::models::testing {

using Outcome = std::optional<json::DecodeError>;  // empty: decoded

// `decoder` is a body decoder's name without `decode_` ("project_list").
inline Outcome decode_with(std::string_view decoder, std::string_view body) {
    // Nested optional: left empty it means no decoder matched, while an empty inner `Outcome`
    // means the body decoded.
    std::optional<Outcome> outcome;
    for_each_body_decoder([&](std::string_view name, auto decode) {
        if (name != decoder) return;
        auto result = decode(body);
        // A failed result has its error copied into the `Outcome`; if several decoders share a
        // name, the last one visited wins.
        outcome = result ? Outcome{} : Outcome{result.error()};
    });
    // Without this throw, a misspelt name would fall through to an empty `Outcome` and read as a
    // successful decode.
    if (!outcome) throw std::invalid_argument("no body decoder is called decode_" + std::string(decoder));
    return *outcome;
}

// A JSON object from members given as key and raw JSON value, in order.
using Members = std::vector<std::pair<std::string, std::string>>;

inline std::string object(const Members& members) {
    std::string out = "{";
    for (const auto& [key, value] : members) {
        // A size above one means a member follows the brace, so a comma comes before every member
        // but the first; no members gives "{}".
        if (out.size() > 1) out += ',';
        // Neither key nor value is escaped, so each value must already be raw JSON, such as
        // `"\"p1\""` or `"2"`.
        out += '"' + key + "\":" + value;
    }
    return out + "}";
}

// `base` with `key` replaced by `value` (or removed when value is empty),
// or appended when absent.
inline Members with(Members base, const std::string& key, const std::string& value) {
    for (auto it = base.begin(); it != base.end(); ++it) {
        if (it->first == key) {
            // Only the first matching key is changed, and returning right after `erase` means the
            // invalidated iterator is never used.
            if (value.empty())
                base.erase(it);
            else
                it->second = value;
            return base;
        }
    }
    // An empty value with the key absent leaves `base` unchanged.
    if (!value.empty()) base.emplace_back(key, value);
    return base;
}

inline const Members& launch_members() {
    // Built once on first call; the returned reference stays valid for the rest of the program.
    static const Members m = {{"volumes", "[]"}, {"ssh_keys", R"(["k1","k2"])"}};
    return m;
}

inline const Members& bid_members() {
    // `launch_specification` nests a rendered object, giving
    // `{"volumes":[],"ssh_keys":["k1","k2"]}`.
    static const Members m = {
        {"fid", R"("b1")"},
        {"name", R"("night-run")"},
        {"project", R"("p1")"},
        {"created_by", R"("u1")"},
        {"created_at", R"("2024-05-01T10:00:00Z")"},
        {"limit_price", R"("$1.50")"},
        {"instance_quantity", "2"},
        {"instance_type", R"("it1")"},
        {"instances", R"(["i1","i2"])"},
        {"launch_specification", object(launch_members())},
        {"status", R"("Open")"},
    };
    return m;
}

inline const Members& instance_members() {
    static const Members m = {
        {"fid", R"("i1")"},
        {"name", R"("node-0")"},
        {"project", R"("p1")"},
        {"created_at", R"("t")"},
        {"created_by", R"("u1")"},
        {"instance_type", R"("it1")"},
        {"status", R"("STATUS_RUNNING")"},
    };
    return m;
}

inline const Members& instance_type_members() {
    static const Members m = {
        {"fid", R"("it1")"},          {"name", R"("8xH100")"}, {"num_cpus", "64"},
        {"cpu_type", R"("x86")"},     {"ram_gb", "512"},       {"num_gpus", "8"},
        {"gpu_type", R"("H100")"},    {"gpu_memory_gb", "80"}, {"gpu_socket", R"("SXM")"},
        {"local_storage_gb", "1000"}, {"ib_count", "8"},       {"bridge_count", "0"},
    };
    return m;
}

inline const Members& auction_members() {
    static const Members m = {
        {"fid", R"("a1")"}, {"instance_type", R"("it1")"},         {"region", R"("us-east")"},
        {"capacity", "3"},  {"last_instance_price", R"("$2.00")"}, {"adjustable_memory", "false"},
    };
    return m;
}

inline const Members& cluster_members() {
    static const Members m = {
        {"fid", R"("c1")"},    {"project", R"("p1")"},       {"name", R"("train")"},
        {"region", R"("us")"}, {"created_at", R"("t")"},     {"ssh_keys", R"(["k1"])"},
        {"instances", "[]"},   {"status", R"("Available")"}, {"k8s_version", R"("1.29")"},
    };
    return m;
}

inline const Members& teammate_members() {
    static const Members m = {{"id", R"("7")"}, {"fid", R"("u1")"}, {"project_ids", R"(["p1"])"}};
    return m;
}

}  // namespace quorvan::models::testing
