/*
 * Flushes standard output before each error write, so the two streams keep their order.
 */
#include "context/error_output.hpp"

namespace zelk::context {

void ErrorOutput::write(std::string_view text) {
    out_.flush();
    if (sink_.write(text)) sink_.flush();
}

}  // namespace zelk::context
