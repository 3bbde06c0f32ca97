#pragma once
// The one request cycle every endpoint function runs: URL, query, headers,
// body, send, status test, content-type test, decoding of the success model
// or of the endpoint's error entity.  It never retries, pages, logs or
// prints.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "http/api_configuration.hpp"
#include "http/content_type.hpp"
#include "http/received.hpp"
#include "http/task.hpp"
#include "http/url.hpp"
#include "json/decode_error.hpp"
#include "models/client_error.hpp"
#include "support/secret_redaction.hpp"
#include "support/utf8.hpp"

namespace quorvan::http {

template <class M, class E>
using ClientResult = tl::expected<M, models::ClientError<E>>;

// What a success of the DELETE endpoint gives.
using NoContent = std::monostate;

struct EndpointRequest {
    Method method = Method::Get;
    // The endpoint path with its parameters already form-encoded.
    std::string path;
    // "?k=v&..." or empty (QueryBuilder::text()).
    std::string query;
    // POST only: compact JSON.
    std::optional<std::string> body;
};

// The two messages of a success answer that is not JSON.
std::string text_body_message(std::string_view type_text);
std::string unsupported_body_message(std::string_view content_type, std::string_view type_text);

// The body as UTF-8 text (invalid bytes replaced), taken from `body`: only
// the text is kept while it is decoded, so a body at its limit is not held
// twice; it is a copy only when the body is not valid UTF-8.
std::string take_text(std::string& body);

// Headers of every request made with this configuration.
Request build_request(const ApiConfiguration& config, EndpointRequest endpoint);

// What no error text of a request made with this configuration may show:
// the API key and the proxies' credentials.
std::vector<std::string> request_secrets(const ApiConfiguration& config);

namespace detail {

template <class E, class Decoded>
std::optional<E> entity_of(Decoded decoded) {
    if constexpr (requires {
                      decoded.has_value();
                      *decoded;
                  }) {
        if (!decoded.has_value()) return std::nullopt;
        return std::optional<E>(std::move(*decoded));
    } else {
        return std::optional<E>(std::move(decoded));
    }
}

}  // namespace detail

// `decode_success(text, budget)` gives json::Decoded<M>; `decode_error(text,
// budget)` gives the error enum as an optional or expected value; both count
// what they build against the budget (a json::DecodeBudget* of the client's
// `max_decoded_bytes`). `type_text` names the model in the content-type
// messages and must outlive the task.  With M a Received<V>,
// `decode_success` gives json::Decoded<V> and the success carries the length
// of the body it was read from and what its decoding built.
template <class M, class E, class SuccessDecoder, class ErrorDecoder>
Task<ClientResult<M, E>> execute(const ApiConfiguration& config, EndpointRequest endpoint,
                                 SuccessDecoder decode_success, ErrorDecoder decode_error, std::string_view type_text) {
    using Error = models::ClientError<E>;
    const bool is_delete = endpoint.method == Method::Delete;
    Request request = build_request(config, std::move(endpoint));
    request.discard_success_body = is_delete;
    json::DecodeBudget budget{config.http_client->limits().max_decoded_bytes};
    // The URL as the transport's own errors show it, for the decoding's.
    std::string shown_url = redact_url(request.url);
    // Operations are bound to a name before being awaited: g++ 12 may
    // destroy temporaries of a co_await expression twice.
    auto send = config.http_client->send(std::move(request));
    auto sent = co_await send;
    // Every failure is cleared of the credentials where its text is made,
    // and carries them so that its debug text is cleared as a whole too.
    auto failure = [&config](auto value) {
        Error error{std::move(value), request_secrets(config)};
        return tl::unexpected(std::move(error));
    };
    auto transport_failure = [&config, &failure](TransportError e) {
        const auto secrets = request_secrets(config);
        support::redact_secrets(e.cause, secrets);
        if (e.url) support::redact_secrets(*e.url, secrets);
        return failure(std::move(e));
    };
    if (!sent) co_return transport_failure(std::move(sent.error()));
    RawResponse& response = *sent;

    if (response.status >= 400 && response.status <= 599) {
        std::string content = take_text(response.body);
        // The error text is shown to the user; a platform or proxy that echoes
        // the request back must not put a credential on the screen. The entity
        // is read from the cleared text, so it cannot hold one either.
        support::redact_secrets(content, request_secrets(config));
        std::optional<E> entity = detail::entity_of<E>(decode_error(std::string_view(content), &budget));
        co_return failure(models::ResponseContent<E>{static_cast<std::uint16_t>(response.status), std::move(content),
                                                     std::move(entity)});
    }
    if constexpr (std::is_same_v<M, NoContent>) {
        co_return NoContent{};
    } else {
        const std::string type = content_type_text(response.content_type);
        const ResponseBodyKind kind = classify_content_type(type);
        const std::size_t body_bytes = response.body.size();
        const std::string text = take_text(response.body);
        switch (kind.kind) {
            case ResponseBodyKind::Kind::Json: {
                auto decoded = decode_success(std::string_view(text), &budget);
                if (budget.exceeded()) {
                    co_return transport_failure(TransportError{TransportErrorKind::Body, std::move(shown_url),
                                                               too_large_cause("decoded response body", budget.limit)});
                }
                if (!decoded) {
                    auto& e = decoded.error();
                    // The reader quotes what it found, which may be an echo.
                    support::redact_secrets(e.message, request_secrets(config));
                    co_return failure(models::DecodeFailure::at(std::move(e.message), e.line, e.column));
                }
                if constexpr (is_received<M>::value) {
                    co_return M{std::move(*decoded), body_bytes, budget.used};
                } else {
                    co_return std::move(*decoded);
                }
            }
            case ResponseBodyKind::Kind::Text:
                co_return failure(models::DecodeFailure::from_message(text_body_message(type_text)));
            case ResponseBodyKind::Kind::Unsupported:
                co_return failure(
                    models::DecodeFailure::from_message(unsupported_body_message(kind.unsupported, type_text)));
        }
        co_return failure(models::DecodeFailure::from_message(unsupported_body_message(type, type_text)));
    }
}

}  // namespace quorvan::http
