/*
 * Turns transport, decoding and I/O failures into text. It gives short names for the kind enums
 * and maps an errno to an IoError kind together with the system message. It also writes debug
 * renderings shaped as "Name { field: value }", where optional fields show as Some(...) or None.
 * Only decode messages are cut to a bounded length, with any secret kept whole, because those
 * messages can quote the body that was read.
 */
#include "models/client_error.hpp"

#include <cerrno>
#include <cstring>

namespace quorvan::models {
namespace {

void append_optional_quoted(std::string& out, const std::optional<std::string>& text) {
    if (text) {
        out += "Some(";
        append_debug_quoted(out, *text);
        out += ')';
    } else {
        out += "None";
    }
}

std::string describe_errno(int code) {
    char buffer[256];
    // The GNU variant returns the message, which may or may not be `buffer`.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    // A null result from strerror_r gives an empty message instead of constructing a string from a
    // null pointer.
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

std::string_view transport_error_kind_name(TransportErrorKind kind) noexcept {
    switch (kind) {
        case TransportErrorKind::Builder:
            return "Builder";
        case TransportErrorKind::Request:
            return "Request";
        case TransportErrorKind::Connect:
            return "Connect";
        case TransportErrorKind::Redirect:
            return "Redirect";
        case TransportErrorKind::Body:
            return "Body";
    }
    // Reached only when kind holds a value that none of the cases name, for example one cast from
    // an integer.
    return "Request";
}

std::string_view io_error_kind_name(IoErrorKind kind) noexcept {
    switch (kind) {
        case IoErrorKind::NotFound:
            return "NotFound";
        case IoErrorKind::PermissionDenied:
            return "PermissionDenied";
        case IoErrorKind::AlreadyExists:
            return "AlreadyExists";
        case IoErrorKind::Interrupted:
            return "Interrupted";
        case IoErrorKind::UnexpectedEof:
            return "UnexpectedEof";
        case IoErrorKind::BrokenPipe:
            return "BrokenPipe";
        case IoErrorKind::Other:
            return "Other";
    }
    return "Other";
}

IoError IoError::from_errno(int code) {
    // Codes not listed below, such as ENOSPC, keep Other, and both EACCES and EPERM become
    // PermissionDenied. The raw code is kept next to the strerror_r text either way.
    IoErrorKind kind = IoErrorKind::Other;
    switch (code) {
        case ENOENT:
            kind = IoErrorKind::NotFound;
            break;
        case EACCES:
        case EPERM:
            kind = IoErrorKind::PermissionDenied;
            break;
        case EEXIST:
            kind = IoErrorKind::AlreadyExists;
            break;
        case EINTR:
            kind = IoErrorKind::Interrupted;
            break;
        case EPIPE:
            kind = IoErrorKind::BrokenPipe;
            break;
        default:
            break;
    }
    return IoError{kind, code, describe_errno(code)};
}

void append_debug_transport_error(std::string& out, const TransportError& error) {
    out += "TransportError { kind: ";
    out += transport_error_kind_name(error.kind);
    out += ", url: ";
    append_optional_quoted(out, error.url);
    out += ", cause: ";
    append_debug_quoted(out, error.cause);
    out += " }";
}

void append_debug_decode_failure(std::string& out, const DecodeFailure& error, std::span<const std::string> secrets) {
    out += "DecodeError { message: ";
    // Unlike url and cause, the message goes through append_bounded_quoted. It is cut at
    // shown_text_limit bytes of escaped text, and the cut never splits an escape or a secret.
    append_bounded_quoted(out, error.message, secrets);
    // Line and column are written only when the failure has a position; otherwise the rendering
    // closes right after the message.
    if (error.position) {
        out += ", line: ";
        out += std::to_string(error.position->line);
        out += ", column: ";
        out += std::to_string(error.position->column);
    }
    out += " }";
}

void append_debug_io_error(std::string& out, const IoError& error) {
    out += "IoError { kind: ";
    out += io_error_kind_name(error.kind);
    out += ", code: ";
    // With a code of 13 this prints Some(13), and without one it prints None.
    if (error.os_code) {
        out += "Some(";
        out += std::to_string(*error.os_code);
        out += ')';
    } else {
        out += "None";
    }
    out += ", message: ";
    append_debug_quoted(out, error.message);
    out += " }";
}

}  // namespace quorvan::models
