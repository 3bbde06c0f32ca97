#include "output/json_document.hpp"

#include <algorithm>
#include <functional>
#include <iomanip>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <utility>
#include <vector>

#include "support/expected.hpp"
#include "support/utf8.hpp"
#include "term/outside_text.hpp"

namespace zelk::output {

namespace {

// Where the serialiser's text goes: a block at a time, made visible on the
// way to the writer; with no writer, nowhere.
class VisibleJsonBuffer final : public std::streambuf {
  public:
    explicit VisibleJsonBuffer(util::TextWriter* out) : out_(out), block_(block_size) {
        setp(block_.data(), block_.data() + block_.size());
    }

    // Writes what is still held: the document is complete, so it ends on a
    // whole character.
    void finish() { pass_on(held().size()); }

  protected:
    int_type overflow(int_type c) override {
        // A block may end inside a character, which is made visible with the
        // next block instead.
        pass_on(quorvan::support::whole_characters_length(held()));
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

  private:
    static constexpr std::size_t block_size = 64 * 1024;

    std::string_view held() const { return {pbase(), static_cast<std::size_t>(pptr() - pbase())}; }

    // Writes the first `count` bytes held and keeps the rest at the start.
    void pass_on(std::size_t count) {
        if (count == 0) return;
        const std::string_view text = held();
        if (out_ != nullptr) out_->write(term::visible_json(text.substr(0, count)));
        const std::size_t kept = text.size() - count;
        std::copy(text.end() - static_cast<std::ptrdiff_t>(kept), text.end(), block_.data());
        setp(block_.data(), block_.data() + block_.size());
        pbump(static_cast<int>(kept));
    }

    util::TextWriter* out_;
    std::vector<char> block_;
};

void serialise(const nlohmann::json& document, util::TextWriter* out) {
    VisibleJsonBuffer buffer(out);
    std::ostream stream(&buffer);
    // What the writer throws (the reader of the output has gone) passes
    // through the stream instead of only marking it bad.
    stream.exceptions(std::ios::badbit);
    stream << std::setw(2) << document << '\n';
    buffer.finish();
}

// The list as nlohmann's serialiser lays it out inside the document, each
// element made, written and let go in turn.
void serialise_list(std::optional<std::string_view> key, std::size_t count,
                    const std::function<nlohmann::json(std::size_t)>& make, util::TextWriter& out) {
    VisibleJsonBuffer buffer(&out);
    std::ostream stream(&buffer);
    stream.exceptions(std::ios::badbit);
    nlohmann::detail::serializer<nlohmann::json> serializer(nlohmann::detail::output_adapter<char>(stream), ' ');
    constexpr unsigned step = 2;
    unsigned level = 0;
    if (key) {
        stream << "{\n" << std::string(step, ' ');
        serializer.dump(nlohmann::json(*key), false, false, step);
        stream << ": ";
        level = step;
    }
    if (count == 0) {
        stream << "[]";
    } else {
        stream << "[\n";
        const std::string indent(level + step, ' ');
        for (std::size_t i = 0; i < count; ++i) {
            stream << indent;
            serializer.dump(make(i), true, false, step, level + step);
            stream << (i + 1 < count ? ",\n" : "\n");
        }
        stream << std::string(level, ' ') << ']';
    }
    if (key) stream << "\n}";
    stream << '\n';
    buffer.finish();
}

// Whether every key and string is UTF-8: all the serialiser checks.
bool all_text_is_utf8(const nlohmann::json& value) {
    if (value.is_string()) return quorvan::support::is_valid_utf8(value.get_ref<const std::string&>());
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!quorvan::support::is_valid_utf8(it.key()) || !all_text_is_utf8(it.value())) return false;
        }
    }
    if (value.is_array()) {
        for (const auto& element : value) {
            if (!all_text_is_utf8(element)) return false;
        }
    }
    return true;
}

}  // namespace

Result<void> write_json_document(util::TextWriter& out, const nlohmann::json& document) {
    try {
        // The serialiser refuses a text that is not UTF-8 only once it
        // reaches it; such a document is found first and given the
        // serialiser's own error by a pass that writes nowhere, so nothing
        // of it is printed.
        if (!all_text_is_utf8(document)) serialise(document, nullptr);
        serialise(document, &out);
        return {};
    } catch (const nlohmann::json::exception& error) {
        return fail(error.what());
    }
}

Result<void> write_json_list_document(util::TextWriter& out, std::optional<std::string_view> key, std::size_t count,
                                      const std::function<nlohmann::json(std::size_t)>& make) {
    try {
        for (std::size_t i = 0; i < count; ++i) {
            const nlohmann::json element = make(i);
            if (!all_text_is_utf8(element)) serialise(element, nullptr);
        }
        serialise_list(key, count, make, out);
        return {};
    } catch (const nlohmann::json::exception& error) {
        return fail(error.what());
    }
}

nlohmann::json text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace zelk::output
