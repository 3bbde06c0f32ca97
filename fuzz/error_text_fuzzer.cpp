// Error bodies through to the message a user sees: whatever the bytes, the
// client error's text is one line without raw control characters, and a
// body that reads as a JSON value writes back to text that reads as the
// same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "models/client_error.hpp"
#include "models/endpoint_errors.hpp"
#include "models/json_value_parse.hpp"
#include "models/json_writer.hpp"

namespace {

using namespace quorvan::models;

template <class E>
void check_message(std::string_view body) {
    const std::string text = debug_format_client_error(
        ClientError<E>{ResponseContent<E>{404, std::string(body), decode_endpoint_error<E>(body)}});
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    check_message<GetBidsV2SpotBidsGetError>(body);
    check_message<GetProjectsV2ProjectsGetError>(body);

    if (auto value = parse_json_value(body)) {
        const std::string written = write_json_text(*value);
        auto again = parse_json_value(written);
        if (!again || !(*again == *value) || write_json_text(*again) != written) std::abort();
    }
    return 0;
}
