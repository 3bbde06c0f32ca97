#pragma once
// Debug texts of the models that have one: the validation-error body and
// its parts, and projects (the `ssh` command prints the fetched list).

#include <string>
#include <vector>

#include "models/account_models.hpp"
#include "models/validation_error.hpp"

namespace quorvan::models {

void append_debug_model(std::string& out, const ValidationErrorLocInner& value);
void append_debug_model(std::string& out, const ValidationError& value);
void append_debug_model(std::string& out, const HttpValidationError& value);
void append_debug_model(std::string& out, const ProjectModel& value);
void append_debug_model(std::string& out, const std::vector<ProjectModel>& values);

// "ProjectModel { fid: \"p1\", name: \"Lab\", created_at: \"...\" }" and
// the like, on one line.
template <class T>
std::string debug_format_model(const T& value) {
    std::string out;
    append_debug_model(out, value);
    return out;
}

}  // namespace quorvan::models
