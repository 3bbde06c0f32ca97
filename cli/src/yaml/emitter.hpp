#pragma once
// Writes one block-style YAML document (no "---", final line break) from a
// stream of calls: mappings and sequences opened and closed, keys, strings
// in a form that reads back as exactly that string, and generic values as
// they were read. The first failure is kept and reported by `finish`.

#include <string>

#include <yaml.h>

#include "util/command_error.hpp"
#include "yaml/value.hpp"

namespace zelk::yaml {

class Emitter {
  public:
    Emitter();
    ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    void mapping_start(const std::string& tag = {});
    void mapping_end();
    void sequence_start(const std::string& tag = {});
    void sequence_end();

    // A mapping key of our own, written plain.
    void key(const char* text);

    // A string in a form that reads back as exactly this string: plain where
    // that is safe, single-quoted for look-alikes, a literal block when it
    // holds a line break.
    void string(const std::string& text);

    // A generic value as read: plain scalars keep their text plain, quoted
    // ones their quoting, so their meaning is the same to every reader.
    void value(const Value& node);

    // Ends the document and gives its text, or the first failure.
    Result<std::string> finish();

  private:
    static int write(void* data, unsigned char* buffer, std::size_t size);
    std::string problem() const;
    void emit(yaml_event_t& event);
    void scalar(const std::string& text, yaml_scalar_style_t style, const std::string& tag = {});

    yaml_emitter_t emitter_{};
    std::string text_;
    bool failed_ = false;
    std::string problem_;
};

}  // namespace zelk::yaml
