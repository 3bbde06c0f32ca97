/*
 * Builds the error texts that end a paged listing: a repeated cursor, too many pages, or too many
 * bytes received or decoded in total. Each begins with "Paged listing" and the label, so the
 * messages read alike.
 */
#include "platform_access/paging.hpp"

#include "support/size_text.hpp"

namespace zelk::platform_access {

std::string repeated_cursor_message(const std::string& label, const std::string& cursor) {
    std::string out = "Paged listing ";
    out += label;
    out += " stopped: the platform sent the page cursor ";
    // The cursor comes from the platform, so it is written quoted through append_debug_quoted
    // rather than inserted as it stands.
    quorvan::models::append_debug_quoted(out, cursor);
    out += " a second time";
    return out;
}

std::string page_limit_message(const std::string& label, std::size_t page_limit) {
    std::string out = "Paged listing ";
    out += label;
    out += " stopped after ";
    out += std::to_string(page_limit);
    out += " pages: the platform kept sending a cursor for a further page";
    return out;
}

namespace {

// "Paged listing L stopped after N pages: their W came to more than S together".
std::string listing_total_message(const std::string& label, std::size_t pages, std::string_view what,
                                  std::size_t limit) {
    std::string out = "Paged listing ";
    out += label;
    out += " stopped after ";
    out += std::to_string(pages);
    out += " pages: their ";
    out += what;
    out += " came to more than ";
    // The limit is written through size_text, while the page count stays a plain number.
    out += quorvan::support::size_text(limit);
    out += " together";
    return out;
}

}  // namespace

std::string listing_size_message(const std::string& label, std::size_t pages, std::size_t body_limit) {
    return listing_total_message(label, pages, "bodies", body_limit);
}

std::string listing_decoded_size_message(const std::string& label, std::size_t pages, std::size_t decoded_limit) {
    return listing_total_message(label, pages, "decoded models", decoded_limit);
}

}  // namespace zelk::platform_access
