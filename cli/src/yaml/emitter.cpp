/*
 * Writes a YAML document through a libyaml emitter whose output callback appends to a string: the
 * constructor sends the stream and document start, each call sends the events of one node, and
 * finish sends the ends and hands back the text. After a failed event, later events are discarded
 * and the first problem is reported by finish.
 */
#include "yaml/emitter.hpp"

#include "yaml/scalar_resolution.hpp"

namespace zelk::yaml {

Emitter::Emitter() {
    yaml_emitter_initialize(&emitter_);
    yaml_emitter_set_output(&emitter_, &Emitter::write, &text_);
    yaml_emitter_set_unicode(&emitter_, 1);
    // A width of -1 lifts the line width limit, so long scalars are not broken across lines.
    yaml_emitter_set_width(&emitter_, -1);
    yaml_emitter_set_indent(&emitter_, 2);
    yaml_event_t event;
    yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
    emit(event);
    // The final 1 marks the document start implicit, so no "---" is written.
    yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1);
    emit(event);
}

Emitter::~Emitter() { yaml_emitter_delete(&emitter_); }

Result<std::string> Emitter::finish() {
    yaml_event_t event;
    // Implicit here too, so no "..." end marker follows.
    yaml_document_end_event_initialize(&event, 1);
    emit(event);
    yaml_stream_end_event_initialize(&event);
    emit(event);
    if (failed_) return fail(problem_);
    // A flush failure is reported only when every event went through.
    if (!yaml_emitter_flush(&emitter_)) return fail(problem());
    return std::move(text_);
}

int Emitter::write(void* data, unsigned char* buffer, std::size_t size) {
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    // Returning 1 tells libyaml the write succeeded; appending to a string has no failure to
    // report.
    return 1;
}

std::string Emitter::problem() const {
    return emitter_.problem ? std::string(emitter_.problem) : std::string("failed to write YAML");
}

// libyaml takes the event over, also when it fails.
void Emitter::emit(yaml_event_t& event) {
    // After the first failure the event is still deleted, since ownership came with the call.
    if (failed_) {
        yaml_event_delete(&event);
        return;
    }
    if (!yaml_emitter_emit(&emitter_, &event)) {
        failed_ = true;
        problem_ = problem();
    }
}

void Emitter::mapping_start(const std::string& tag) {
    yaml_event_t event;
    // An empty tag means none: a null pointer, and the implicit flag set so no tag is written.
    auto* tag_text = tag.empty() ? nullptr : reinterpret_cast<const yaml_char_t*>(tag.c_str());
    yaml_mapping_start_event_initialize(&event, nullptr, tag_text, tag.empty(), YAML_BLOCK_MAPPING_STYLE);
    emit(event);
}

void Emitter::mapping_end() {
    yaml_event_t event;
    yaml_mapping_end_event_initialize(&event);
    emit(event);
}

void Emitter::sequence_start(const std::string& tag) {
    yaml_event_t event;
    auto* tag_text = tag.empty() ? nullptr : reinterpret_cast<const yaml_char_t*>(tag.c_str());
    yaml_sequence_start_event_initialize(&event, nullptr, tag_text, tag.empty(), YAML_BLOCK_SEQUENCE_STYLE);
    emit(event);
}

void Emitter::sequence_end() {
    yaml_event_t event;
    yaml_sequence_end_event_initialize(&event);
    emit(event);
}

void Emitter::scalar(const std::string& text, yaml_scalar_style_t style, const std::string& tag) {
    yaml_event_t event;
    auto* tag_text = tag.empty() ? nullptr : reinterpret_cast<const yaml_char_t*>(tag.c_str());
    // Untagged scalars are implicit for both plain and quoted forms; a tagged one writes its tag.
    const int implicit = tag.empty() ? 1 : 0;
    yaml_scalar_event_initialize(&event, nullptr, tag_text, reinterpret_cast<const yaml_char_t*>(text.data()),
                                 static_cast<int>(text.size()), implicit, implicit, style);
    emit(event);
}

// Any style lets libyaml choose how to write the key.
void Emitter::key(const char* text) { scalar(text, YAML_ANY_SCALAR_STYLE); }

void Emitter::string(const std::string& text) {
    if (text.find('\n') != std::string::npos) {
        scalar(text, YAML_LITERAL_SCALAR_STYLE);
    } else if (plain_text_changes_meaning(text)) {
        scalar(text, YAML_SINGLE_QUOTED_SCALAR_STYLE);
    } else {
        scalar(text, YAML_ANY_SCALAR_STYLE);
    }
}

void Emitter::value(const Value& node) {
    switch (node.node) {
        case Value::Node::Sequence:
            sequence_start(node.tag);
            for (const auto& item : node.items) value(item);
            sequence_end();
            return;
        case Value::Node::Mapping:
            mapping_start(node.tag);
            for (const auto& entry : node.entries) {
                value(entry.key);
                value(entry.value);
            }
            mapping_end();
            return;
        case Value::Node::Scalar:
            break;
    }
    if (node.style == ScalarStyle::Plain) {
        if (!node.tag.empty()) {
            scalar(node.text, YAML_PLAIN_SCALAR_STYLE, node.tag);
        } else if (node.kind() == Kind::Null && node.text.empty()) {
            scalar("null", YAML_PLAIN_SCALAR_STYLE);
        } else {
            scalar(node.text, YAML_PLAIN_SCALAR_STYLE);
        }
        return;
    }
    // Double quoting is the fallback, used for ScalarStyle::DoubleQuoted.
    yaml_scalar_style_t style = YAML_DOUBLE_QUOTED_SCALAR_STYLE;
    switch (node.style) {
        case ScalarStyle::SingleQuoted:
            style = YAML_SINGLE_QUOTED_SCALAR_STYLE;
            break;
        case ScalarStyle::Literal:
            style = YAML_LITERAL_SCALAR_STYLE;
            break;
        case ScalarStyle::Folded:
            style = YAML_FOLDED_SCALAR_STYLE;
            break;
        default:
            break;
    }
    scalar(node.text, style, node.tag);
}

}  // namespace zelk::yaml
