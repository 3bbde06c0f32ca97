// Feeds arbitrary bytes to every body decoder, with and without a budget for
// what it builds. A decoder must either give a value or one error whose
// position lies inside the body; never crash, read out of bounds or recurse
// without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/decode_error.hpp"
#include "models/body_decoders.hpp"
#include "models/endpoint_errors.hpp"
#include "models/validation_error.hpp"

namespace {

using namespace quorvan::models;

template <class T>
void check(std::string_view body, const quorvan::json::Decoded<T>& result) {
    if (result) return;
    const auto& error = result.error();
    // The position is a place in the body: line 1 + newlines before it, and
    // never past its end.
    std::size_t lines = 1;
    for (char c : body)
        if (c == '\n') ++lines;
    if (error.message.empty() || error.line < 1 || error.line > lines || error.column > body.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for_each_body_decoder([body](std::string_view, auto decode) {
        check(body, decode(body));
        // A budget that runs out partway (most inputs build more than their
        // own length) must stop the reading as cleanly as a syntax error.
        quorvan::json::DecodeBudget budget{body.size()};
        check(body, decode(body, &budget));
    });
    check(body, decode_http_validation_error(body));
    // An error body reads as the enum, or as nothing; either way without harm.
    for_each_endpoint_error([body](auto error) {
        using Error = typename decltype(error)::type;
        (void)decode_endpoint_error<Error>(body);
        quorvan::json::DecodeBudget budget{body.size()};
        (void)decode_endpoint_error<Error>(body, &budget);
    });
    return 0;
}
