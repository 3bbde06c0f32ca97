#pragma once
// What the HTTP layer reports when a request cannot be built, sent or read:
// the client error's own transport value.  Its URL never carries a user
// name or password, and no field holds a header value.

#include "models/client_error.hpp"

namespace quorvan::http {

using TransportError = models::TransportError;
using TransportErrorKind = models::TransportErrorKind;

}  // namespace quorvan::http
