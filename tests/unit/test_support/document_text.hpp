#pragma once
// The whole text of a list of rows as the rounded table, and of a --json
// document, to compare with what a test expects.

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "output/json_document.hpp"
#include "output/table_rows.hpp"
#include "support/expected.hpp"
#include "test_support/string_writer.hpp"
#include "util/command_error.hpp"

namespace zelk_test {

// The table text without a final newline.
template <class Row>
std::string render_rows(const std::vector<Row>& rows) {
    StringWriter out;
    zelk::output::write_rows(out, rows);
    std::string text = std::move(out.text());
    text.pop_back();
    return text;
}

// The document's text with its final newline, or the writer's error.
inline zelk::Result<std::string> json_document_text(const nlohmann::json& document) {
    StringWriter out;
    ZELK_TRY(zelk::output::write_json_document(out, document));
    return std::move(out.text());
}

}  // namespace zelk_test
