#pragma once
// The error enum of each platform endpoint: what the body of an error
// status reads as. `Status422` (the validation-error body) exists only on
// the endpoints that take parameters or a body; `UnknownValue` holds any
// JSON. The variant is chosen by the body's shape, never by the status.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <tl/expected.hpp>

#include "models/json_value.hpp"
#include "models/validation_error.hpp"
#include "support/expected.hpp"

namespace quorvan::models {

struct Status422 {
    HttpValidationError value;
    bool operator==(const Status422&) const = default;
};

struct UnknownValue {
    JsonValue value;
    bool operator==(const UnknownValue&) const = default;
};

// `Tag` gives the enum's name and whether it has `Status422`.
template <class Tag>
struct EndpointError {
    static constexpr std::string_view name = Tag::name;
    static constexpr bool has_status_422 = Tag::has_status_422;
    using Variant =
        std::conditional_t<Tag::has_status_422, std::variant<Status422, UnknownValue>, std::variant<UnknownValue>>;

    Variant value;

    const Status422* status_422() const noexcept { return std::get_if<Status422>(&value); }
    const UnknownValue* unknown_value() const noexcept { return std::get_if<UnknownValue>(&value); }
    bool operator==(const EndpointError&) const = default;
};

// Every endpoint's error enum, once: X(Name, With422) gives the tag
// `endpoint_error_tags::Name` and the enum `NameError` (as
// `GetProjectsV2ProjectsGetError`); the name follows the operation, as the
// error texts show it. With422 is true when the endpoint takes parameters or
// a body and so can answer 422. `for_each_endpoint_error`, which the fuzzer
// walks, comes from this list too.
#define QUORVAN_ENDPOINT_ERRORS(X)                        \
    X(GetProjectsV2ProjectsGet, false)                    \
    X(GetMyTeammatesV2MeTeammatesGet, false)              \
    X(GetInstanceTypesV2InstanceTypesGet, false)          \
    X(GetAuctionsV2SpotAvailabilityGet, false)            \
    X(GetSshKeysV2SshKeysGet, true)                       \
    X(GetInstancesV2InstancesGet, true)                   \
    X(GetBidsV2SpotBidsGet, true)                         \
    X(CreateBidV2SpotBidsPost, true)                      \
    X(GetBidV2SpotBidsBidFidGet, true)                    \
    X(CancelBidV2SpotBidsBidFidDelete, true)              \
    X(GetKubernetesClustersV2KubernetesClustersGet, true) \
    X(GetKubernetesClusterV2KubernetesClustersClusterFidGet, true)

namespace endpoint_error_tags {
#define QUORVAN_ENDPOINT_ERROR_TAG(Name, With422)               \
    struct Name {                                               \
        static constexpr std::string_view name = #Name "Error"; \
        static constexpr bool has_status_422 = With422;         \
    };
QUORVAN_ENDPOINT_ERRORS(QUORVAN_ENDPOINT_ERROR_TAG)
#undef QUORVAN_ENDPOINT_ERROR_TAG
}  // namespace endpoint_error_tags

#define QUORVAN_ENDPOINT_ERROR_ENUM(Name, With422) using Name##Error = EndpointError<endpoint_error_tags::Name>;
QUORVAN_ENDPOINT_ERRORS(QUORVAN_ENDPOINT_ERROR_ENUM)
#undef QUORVAN_ENDPOINT_ERROR_ENUM

// Calls `visit(std::type_identity<E>{})` for every endpoint's error enum E,
// in the list's order.
template <class Visit>
void for_each_endpoint_error(Visit&& visit) {
#define QUORVAN_VISIT_ENDPOINT_ERROR(Name, With422) visit(std::type_identity<Name##Error>{});
    QUORVAN_ENDPOINT_ERRORS(QUORVAN_VISIT_ENDPOINT_ERROR)
#undef QUORVAN_VISIT_ENDPOINT_ERROR
}

// What an error body reads as, shared by every enum: `Status422` when it is
// tried and reads, else `UnknownValue`; or the reader's failure text. With a
// budget, both readings are counted against it together.
tl::expected<std::variant<Status422, UnknownValue>, std::string> read_endpoint_error(
    std::string_view text, bool try_status_422, json::DecodeBudget* budget = nullptr);

// Reads the enum from the whole text (whitespace may follow the value).
template <class E>
tl::expected<E, std::string> deserialize_endpoint_error(std::string_view text, json::DecodeBudget* budget = nullptr) {
    ZELK_TRY_ASSIGN(auto read, read_endpoint_error(text, E::has_status_422, budget));
    if constexpr (E::has_status_422) {
        return E{std::move(read)};
    } else {
        return E{std::get<UnknownValue>(std::move(read))};
    }
}

// The entity of a failed response: the enum, or nothing when the body is
// not one JSON value (or, with a budget, would take more than it allows).
template <class E>
std::optional<E> decode_endpoint_error(std::string_view body, json::DecodeBudget* budget = nullptr) {
    auto read = deserialize_endpoint_error<E>(body, budget);
    if (!read) return std::nullopt;
    return std::move(*read);
}

void append_debug_status_422(std::string& out, const Status422& value);
void append_debug_unknown_value(std::string& out, const UnknownValue& value);

// "Status422(HttpValidationError { ... })" or "UnknownValue(Object {...})";
// the enum's own name is never written.
template <class Tag>
void append_debug_endpoint_error(std::string& out, const EndpointError<Tag>& error) {
    std::visit(
        [&out](const auto& variant) {
            if constexpr (std::is_same_v<std::decay_t<decltype(variant)>, Status422>) {
                append_debug_status_422(out, variant);
            } else {
                append_debug_unknown_value(out, variant);
            }
        },
        error.value);
}

template <class Tag>
std::string debug_format_endpoint_error(const EndpointError<Tag>& error) {
    std::string out;
    append_debug_endpoint_error(out, error);
    return out;
}

}  // namespace quorvan::models
