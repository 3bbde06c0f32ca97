#include "output/json_document.hpp"

#include <algorithm>
#include <functional>
#include <iomanip>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string_view>
#include <utility>
#include <vector>

#include "support/expected.hpp"
#include "support/utf8.hpp"
#include "term/outside_text.hpp"

namespace zelk::output {

namespace {

// Where the first of a document's two passes writes: it only looks for a
// text the serialiser refuses.
class DiscardingWriter final : public util::TextWriter {
  public:
    void write(std::string_view) override {}
};

// Where the serialiser's text goes: a block at a time, made visible on the
// way to the writer.
class VisibleJsonBuffer final : public std::streambuf {
  public:
    explicit VisibleJsonBuffer(util::TextWriter& out) : out_(out), block_(block_size) {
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
        out_.write(term::visible_json(text.substr(0, count)));
        const std::size_t kept = text.size() - count;
        std::copy(text.end() - static_cast<std::ptrdiff_t>(kept), text.end(), block_.data());
        setp(block_.data(), block_.data() + block_.size());
        pbump(static_cast<int>(kept));
    }

    util::TextWriter& out_;
    std::vector<char> block_;
};

// Puts the indentation of the depth a value stands at after each line end,
// so that a value serialised on its own reads as it would inside the whole
// document. Every line end of JSON text is the layout's: one inside a
// string is written as the escape \n.
class IndentingBuffer final : public std::streambuf {
  public:
    explicit IndentingBuffer(std::streambuf& target) : target_(target) {}

    void set_indent(std::size_t width) { indent_.assign(width, ' '); }

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char character = traits_type::to_char_type(c);
        xsputn(&character, 1);
        return c;
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::string_view rest(text, static_cast<std::size_t>(count));
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
            put(rest.substr(0, length));
            if (end != std::string_view::npos) put(indent_);
            rest.remove_prefix(length);
        }
        return count;
    }

  private:
    void put(std::string_view text) { target_.sputn(text.data(), static_cast<std::streamsize>(text.size())); }

    std::streambuf& target_;
    std::string indent_;
};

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

// The layout of the whole document, a piece at a time: each value whole
// from the serialiser, indented to its depth; the objects and lists opened
// here as the serialiser would write them (`{}` when empty, else each
// member on its own line).
class StreamWriter final : public JsonStream {
  public:
    // With `check_only`, the values are serialised only when the serialiser
    // would refuse them, to give its error.
    StreamWriter(util::TextWriter& out, bool check_only)
        : visible_(out), indenting_(visible_), stream_(&indenting_), check_only_(check_only) {
        // What the writer throws (the reader of the output has gone) passes
        // through the stream instead of only marking it bad.
        stream_.exceptions(std::ios::badbit);
    }

    void open_object() override { open(true); }
    void open_list() override { open(false); }

    void key(std::string_view key) override {
        if (frames_.empty() || !frames_.back().object) throw std::logic_error("a JSON key outside an object");
        Frame& frame = frames_.back();
        if (frame.key_given) throw std::logic_error("a JSON key where a value is due");
        if (frame.members > 0 && key <= frame.last_key) throw std::logic_error("JSON keys out of order");
        put(frame.members == 0 ? "\n" : ",\n");
        serialise(nlohmann::json(std::string(key)));
        put(": ");
        frame.last_key = key;
        frame.key_given = true;
        ++frame.members;
    }

    void value(const nlohmann::json& value) override {
        begin_value();
        serialise(value);
    }

    void close() override {
        if (frames_.empty()) throw std::logic_error("a JSON close with nothing open");
        if (frames_.back().key_given) throw std::logic_error("a JSON key without its value");
        const bool object = frames_.back().object;
        const bool filled = frames_.back().members > 0;
        frames_.pop_back();
        // The line end takes the indentation of the depth closed back to.
        if (filled) put("\n");
        put(object ? "}" : "]");
    }

    // Ends the document with its newline and writes what is still held.
    void finish() {
        if (!started_ || !frames_.empty()) throw std::logic_error("a JSON document left unfinished");
        put("\n");
        visible_.finish();
    }

  private:
    struct Frame {
        bool object;
        std::size_t members = 0;
        bool key_given = false;
        std::string last_key;
    };

    void open(bool object) {
        begin_value();
        put(object ? "{" : "[");
        frames_.push_back(Frame{object, 0, false, {}});
    }

    // Where a value goes: the document itself, after its key, or on a
    // list's next line.
    void begin_value() {
        if (frames_.empty()) {
            if (started_) throw std::logic_error("a second JSON document");
            started_ = true;
            return;
        }
        Frame& frame = frames_.back();
        if (frame.object) {
            if (!frame.key_given) throw std::logic_error("a JSON value where a key is due");
            frame.key_given = false;
            return;
        }
        put(frame.members == 0 ? "\n" : ",\n");
        ++frame.members;
    }

    void serialise(const nlohmann::json& value) {
        if (check_only_ && all_text_is_utf8(value)) return;
        indenting_.set_indent(indent_step * frames_.size());
        stream_ << std::setw(indent_step) << value;
    }

    void put(std::string_view text) {
        indenting_.set_indent(indent_step * frames_.size());
        stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    static constexpr int indent_step = 2;

    VisibleJsonBuffer visible_;
    IndentingBuffer indenting_;
    std::ostream stream_;
    bool check_only_;
    std::vector<Frame> frames_;
    bool started_ = false;
};

}  // namespace

void JsonStream::list(std::size_t count, const ElementMaker& make) {
    open_list();
    for (std::size_t i = 0; i < count; ++i) value(make(i));
    close();
}

void JsonStream::object_with_list(const nlohmann::json& members, std::string_view list_key, std::size_t count,
                                  const ElementMaker& make) {
    open_object();
    bool listed = false;
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (!listed && list_key < it.key()) {
            key(list_key);
            list(count, make);
            listed = true;
        }
        key(it.key());
        value(it.value());
    }
    if (!listed) {
        key(list_key);
        list(count, make);
    }
    close();
}

Result<void> write_json_stream(util::TextWriter& out, const std::function<void(JsonStream&)>& give) {
    try {
        // The serialiser refuses a text that is not UTF-8 only once it
        // reaches it; a pass that writes nowhere finds such a text first,
        // so nothing of its document is printed.
        DiscardingWriter nowhere;
        StreamWriter check(nowhere, true);
        give(check);
        check.finish();
        StreamWriter writer(out, false);
        give(writer);
        writer.finish();
        return {};
    } catch (const nlohmann::json::exception& error) {
        return fail(error.what());
    }
}

Result<void> write_json_document(util::TextWriter& out, const nlohmann::json& document) {
    return write_json_stream(out, [&](JsonStream& stream) { stream.value(document); });
}

Result<void> write_json_list_document(util::TextWriter& out, std::optional<std::string_view> key, std::size_t count,
                                      const ElementMaker& make) {
    return write_json_stream(out, [&](JsonStream& stream) {
        if (key) {
            stream.object_with_list(nlohmann::json::object(), *key, count, make);
        } else {
            stream.list(count, make);
        }
    });
}

nlohmann::json text_or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace zelk::output
