/*
 * Plain value types for instance types and their spot auctions, compared field by field with the
 * defaulted ==, with the descriptors declared at the end giving how each is read from JSON. An
 * auction refers to its type through the text `instance_type`, matched against a type's fid rather
 * than held as a link.
 */
#pragma once
// Instance types and their spot availability per region. An AuctionModel
// names its type by `instance_type` == InstanceTypeModel::fid.

#include <cstdint>
#include <optional>
#include <string>

#include "json/model_descriptor.hpp"

namespace quorvan::models {

struct InstanceTypeModel {
    std::string fid;
    std::string name;
    // Integer counts default to 0, so a value-initialised model compares equal only to one with
    // every count zero.
    std::int32_t num_cpus = 0;
    std::string cpu_type;
    std::int32_t ram_gb = 0;
    std::int32_t num_gpus = 0;
    std::string gpu_type;
    std::int32_t gpu_memory_gb = 0;
    std::string gpu_socket;
    std::int32_t local_storage_gb = 0;
    std::optional<std::string> network_type;
    std::int32_t ib_count = 0;
    std::int32_t bridge_count = 0;

    bool operator==(const InstanceTypeModel&) const = default;
};

struct AuctionModel {
    std::string fid;
    std::string instance_type;
    std::string region;
    std::int32_t capacity = 0;
    // Prices are held as text, not as numbers, and the lowest allocated one may be absent.
    std::string last_instance_price;
    std::optional<std::string> lowest_allocated_price;
    bool adjustable_memory = false;
    std::optional<std::string> default_image_version;

    bool operator==(const AuctionModel&) const = default;
};

// Declared extern so one descriptor object is shared by every user of this header.
extern const json::ModelDescriptor instance_type_model_descriptor;
extern const json::ModelDescriptor auction_model_descriptor;

}  // namespace quorvan::models
