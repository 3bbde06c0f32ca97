/*
 * Plain value types for three kinds of account records. Each is compared field by field through a
 * defaulted operator== and is read from JSON by the descriptor named after it below.
 */
#pragma once
// The caller's account: projects, registered SSH keys and teammates.

#include <optional>
#include <string>
#include <vector>

#include "json/model_descriptor.hpp"

namespace quorvan::models {

struct ProjectModel {
    std::string fid;
    std::string name;
    std::string created_at;

    bool operator==(const ProjectModel&) const = default;
};

struct NewSshKeyModel {
    std::string fid;
    std::string name;
    std::string project;
    std::string public_key;
    std::string created_at;
    bool required = false;

    bool operator==(const NewSshKeyModel&) const = default;
};

struct TeammateResponse {
    std::string id;
    std::string fid;
    std::optional<std::string> user_name;
    std::optional<std::string> email;
    std::optional<std::string> organization_role;
    std::vector<std::string> project_ids;
    std::optional<std::string> deactivated_at;

    bool operator==(const TeammateResponse&) const = default;
};

// These descriptors serve decode_project_list, decode_ssh_key_list and decode_teammate_list, each
// of which reads a JSON array of the matching model.
extern const json::ModelDescriptor project_model_descriptor;
extern const json::ModelDescriptor new_ssh_key_model_descriptor;
extern const json::ModelDescriptor teammate_response_descriptor;

}  // namespace quorvan::models
