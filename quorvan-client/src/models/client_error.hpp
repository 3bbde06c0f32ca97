#pragma once
// The error value of every request function. It is generic over the
// endpoint's own error enum `E` (one of the types in endpoint_errors.hpp).
// Its debug text is exactly the message a user sees when a platform call
// fails, so the rendering below is part of the program's output.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "models/bounded_text.hpp"
#include "models/debug_text.hpp"
#include "support/secret_redaction.hpp"

namespace quorvan::models {

// What part of the exchange failed.
enum class TransportErrorKind {
    Builder,   // the request could not be built (URL, header value, body)
    Request,   // sending it or receiving the response head failed
    Connect,   // no connection (refused, name not resolved, TLS, proxy)
    Redirect,  // too many redirects or a redirect that may not be followed
    Body,      // the response body could not be read to its end
};

std::string_view transport_error_kind_name(TransportErrorKind kind) noexcept;

// The HTTP client's failure. `url` never carries user information and no
// field ever holds a header value: the text is shown to the user as is.
struct TransportError {
    TransportErrorKind kind = TransportErrorKind::Request;
    std::optional<std::string> url;
    std::string cause;
};

struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 0;
};

// The JSON reader's failure (message with the position where reading
// stopped), or a plain message made by a request function, which then has
// no position.
struct DecodeFailure {
    std::string message;
    std::optional<TextPosition> position;

    static DecodeFailure from_message(std::string text) { return DecodeFailure{std::move(text), std::nullopt}; }
    static DecodeFailure at(std::string text, std::size_t line, std::size_t column) {
        return DecodeFailure{std::move(text), TextPosition{line, column}};
    }
};

enum class IoErrorKind {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    Interrupted,
    UnexpectedEof,
    BrokenPipe,
    Other,
};

std::string_view io_error_kind_name(IoErrorKind kind) noexcept;

struct IoError {
    IoErrorKind kind = IoErrorKind::Other;
    std::optional<int> os_code;
    std::string message;

    // Kind and message of an operating-system error number.
    static IoError from_errno(int code);
};

// What an error status carries: the status, the body text and the body read
// as the endpoint's error enum (absent when that reading failed).
template <class E>
struct ResponseContent {
    std::uint16_t status = 0;
    std::string content;
    std::optional<E> entity;
};

enum class ClientErrorKind { Transport, Decode, Io, ResponseError };

template <class E>
struct ClientError {
    std::variant<TransportError, DecodeFailure, IoError, ResponseContent<E>> value;
    // The credentials the request carried. The texts above are cleared of
    // them when made; the debug text is cleared once more as a whole, so no
    // rendering or escaping of a value can bring one back.
    std::vector<std::string> secrets = {};

    ClientErrorKind kind() const noexcept { return static_cast<ClientErrorKind>(value.index()); }

    const TransportError* transport() const noexcept { return std::get_if<TransportError>(&value); }
    const DecodeFailure* decode() const noexcept { return std::get_if<DecodeFailure>(&value); }
    const IoError* io() const noexcept { return std::get_if<IoError>(&value); }
    const ResponseContent<E>* response() const noexcept { return std::get_if<ResponseContent<E>>(&value); }
};

// Debug texts of the pieces; each appends one line to `out`. What the
// platform sent (a body, or a reader's message that quotes one) is shown
// up to shown_text_limit bytes, cut where no part of `secrets` shows.
void append_debug_transport_error(std::string& out, const TransportError& error);
void append_debug_decode_failure(std::string& out, const DecodeFailure& error,
                                 std::span<const std::string> secrets = {});
void append_debug_io_error(std::string& out, const IoError& error);

// "ResponseContent { status: 404, content: \"...\", entity: Some(...) }".
// The entity is rendered by `append_debug_endpoint_error(out, entity)`,
// found next to the enum type.
template <class E>
void append_debug_response_content(std::string& out, const ResponseContent<E>& content,
                                   std::span<const std::string> secrets = {}) {
    out += "ResponseContent { status: ";
    out += std::to_string(content.status);
    out += ", content: ";
    append_bounded_quoted(out, content.content, secrets);
    out += ", entity: ";
    if (content.entity) {
        out += "Some(";
        std::string entity;
        append_debug_endpoint_error(entity, *content.entity);
        append_bounded_debug_text(out, entity, secrets);
        out += ')';
    } else {
        out += "None";
    }
    out += " }";
}

template <class E>
std::string debug_format_response_content(const ResponseContent<E>& content) {
    std::string out;
    append_debug_response_content(out, content);
    return out;
}

// The variant's name, then the held value's debug text in parentheses,
// with every secret of the error redacted.
template <class E>
std::string debug_format_client_error(const ClientError<E>& error) {
    std::string out;
    switch (error.kind()) {
        case ClientErrorKind::Transport:
            out += "Transport(";
            append_debug_transport_error(out, *error.transport());
            break;
        case ClientErrorKind::Decode:
            out += "Decode(";
            append_debug_decode_failure(out, *error.decode(), error.secrets);
            break;
        case ClientErrorKind::Io:
            out += "Io(";
            append_debug_io_error(out, *error.io());
            break;
        case ClientErrorKind::ResponseError:
            out += "ResponseError(";
            append_debug_response_content(out, *error.response(), error.secrets);
            break;
    }
    out += ')';
    support::redact_secrets(out, error.secrets);
    return out;
}

}  // namespace quorvan::models
