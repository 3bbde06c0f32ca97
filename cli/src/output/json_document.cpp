#include "output/json_document.hpp"

#include "term/outside_text.hpp"

namespace zelk::output {

Result<std::string> json_document_text(const nlohmann::json& document) {
    try {
        std::string text = term::visible_json(document.dump(2));
        text.push_back('\n');
        return text;
    } catch (const nlohmann::json::exception& error) {
        return fail(error.what());
    }
}

nlohmann::json text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace zelk::output
