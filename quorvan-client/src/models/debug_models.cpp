/*
 * Writes the one-line debug texts of the validation-error models and of projects. Each overload
 * appends the type name and its fields in declaration order, with every string passed through
 * append_debug_quoted so it stays escaped and on one line. Vectors go through append_list, which
 * calls back into these overloads for each element, so lists of locations, errors and projects all
 * render as bracketed, comma-separated texts.
 */
#include "models/debug_models.hpp"

#include "models/debug_text.hpp"

namespace quorvan::models {
namespace {

template <class T>
void append_list(std::string& out, const std::vector<T>& values) {
    // An empty vector gives "[]"; two elements give "[a, b]", with the separator written before
    // every element but the first.
    out += '[';
    bool first = true;
    for (const auto& value : values) {
        if (!first) out += ", ";
        first = false;
        append_debug_model(out, value);
    }
    out += ']';
}

}  // namespace

void append_debug_model(std::string& out, const ValidationErrorLocInner& value) {
    // The location item holds a string or an int32, and anything that is not the string is read as
    // the int32; the loc ["body", 0] renders as [String("body"), Integer(0)].
    if (const auto* text = std::get_if<std::string>(&value.value)) {
        out += "String(";
        append_debug_quoted(out, *text);
    } else {
        out += "Integer(";
        out += std::to_string(std::get<std::int32_t>(value.value));
    }
    out += ')';
}

void append_debug_model(std::string& out, const ValidationError& value) {
    out += "ValidationError { loc: ";
    append_list(out, value.loc);
    out += ", msg: ";
    append_debug_quoted(out, value.msg);
    out += ", type: ";
    append_debug_quoted(out, value.type);
    out += " }";
}

void append_debug_model(std::string& out, const HttpValidationError& value) {
    out += "HttpValidationError { detail: ";
    // An absent detail prints None and an empty one prints Some([]), so the two cases stay
    // distinguishable in the output.
    if (value.detail) {
        out += "Some(";
        append_list(out, *value.detail);
        out += ')';
    } else {
        out += "None";
    }
    out += " }";
}

void append_debug_model(std::string& out, const ProjectModel& value) {
    out += "ProjectModel { fid: ";
    append_debug_quoted(out, value.fid);
    out += ", name: ";
    append_debug_quoted(out, value.name);
    out += ", created_at: ";
    append_debug_quoted(out, value.created_at);
    out += " }";
}

// Lets debug_format_model render the fetched project list directly.
void append_debug_model(std::string& out, const std::vector<ProjectModel>& values) { append_list(out, values); }

}  // namespace quorvan::models
