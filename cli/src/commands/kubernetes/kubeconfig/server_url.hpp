#pragma once
// A fetched cluster's server read as a URL parser reads it, so that
// pointing it at the cluster's host replaces the whole authority: after the
// scheme and "//", the authority runs to the first '/', '?' or '#'; in it,
// user information runs to the last '@', then comes the host (an IPv6
// literal in brackets, which hold colons of their own) and after a colon
// the port. Replacing less (what lies between "//" and the first colon)
// would leave an old host where kubectl reads one, with the new host
// turned into credentials it sends there.

#include <optional>
#include <string_view>

#include <tl/expected.hpp>

namespace zelk::commands::kubernetes {

struct ServerUrl {
    std::string_view scheme;
    // As written, an IPv6 literal with its brackets.
    std::string_view host;
    // The digits after the host's colon, maybe none (the scheme's default
    // port, as kubectl reads it), else a number from 1 to 65535, leading
    // zeros allowed; nothing without a colon.
    std::optional<std::string_view> port;
    // What follows the authority, from its '/', '?' or '#'; empty when nothing does.
    std::string_view rest;
};

// The parts of `server`; nothing for a server without "://" (a host and
// port that kubectl completes itself, which the pinning leaves alone); or
// why it does not read as a URL, a port that kubectl cannot dial included,
// worded to follow "it does not read as a URL (...)".
tl::expected<std::optional<ServerUrl>, std::string_view> read_server_url(std::string_view server);

}  // namespace zelk::commands::kubernetes
