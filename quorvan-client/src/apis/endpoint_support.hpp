#pragma once
// What the endpoint functions share: the result type, and the reading of an
// error body as the endpoint's error enum (absent when it does not read).

#include <optional>
#include <string_view>

#include "http/request_cycle.hpp"
#include "models/body_decoders.hpp"
#include "models/endpoint_errors.hpp"

namespace quorvan::apis {

using http::ApiConfiguration;
using http::ClientResult;
using http::NoContent;
using http::Received;
using http::Task;

template <class E>
struct EndpointErrorReader {
    std::optional<E> operator()(std::string_view body, json::DecodeBudget* budget) const {
        auto decoded = models::decode_endpoint_error<E>(body, budget);
        if (!decoded) return std::nullopt;
        return std::optional<E>(std::move(*decoded));
    }
};

}  // namespace quorvan::apis
