#pragma once
// A failed platform call becomes a command error whose one message is the
// client error's debug text; nothing else of it is kept.

#include "models/client_error.hpp"
#include "util/command_error.hpp"

namespace zelk::api {

template <class E>
CommandError map_client_error(quorvan::models::ClientError<E> error) {
    return CommandError(quorvan::models::debug_format_client_error(error));
}

}  // namespace zelk::api
