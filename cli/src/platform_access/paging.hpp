#pragma once
// The paging loop shared by the listings that follow `next_cursor`: one
// request per page, strictly one after the other, a timing record per page,
// every page's `data` in order.  A page without a cursor ends the listing;
// so does the first page when `one_page` is set (a listing with a limit).
// The first failure ends it with that page's error and drops the rest.
// Each page comes with the size of its body and of what decoding it built
// (http::Received), so a listing is bounded by what it received and by what
// it keeps, not only by its number of pages.

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "models/debug_text.hpp"
#include "models/json_value.hpp"
#include "platform_access/listing_limits.hpp"
#include "platform_access/operation.hpp"
#include "platform_access/platform_call.hpp"
#include "support/expected.hpp"

namespace zelk::platform_access {

// A platform that hands back a cursor it already sent in the same listing
// would otherwise be asked for the same pages for ever.
std::string repeated_cursor_message(const std::string& label, const std::string& cursor);

std::string page_limit_message(const std::string& label, std::size_t page_limit);

std::string listing_size_message(const std::string& label, std::size_t pages, std::size_t body_limit);

std::string listing_decoded_size_message(const std::string& label, std::size_t pages, std::size_t decoded_limit);

// `request(query)` gives the task of one page (an http::Received value), the
// query's `next_cursor` set to the cursor of the page before; `label()` the
// text of its timing record (each page is timed on `config.now`). A listing
// that still has a next page after `limits.pages` pages fails, and so does
// one whose pages' bodies, the last included, come to more than
// `limits.body_bytes` together, or whose pages' decoded models to more than
// `limits.decoded_bytes` (bodies are checked first). The limits have no
// default here, so that a listing that does not pass on its caller's fails
// to compile instead of paging to the real ones whatever it is given.
template <class Item, class Query, class Request, class Label>
Operation<std::vector<Item>> collect_pages(const ApiConfiguration& config, Query query, Request request, Label label,
                                           bool one_page, ListingLimits limits) {
    std::vector<Item> items;
    std::set<std::string> cursors_sent;
    std::size_t body_bytes = 0;
    std::size_t decoded_bytes = 0;
    for (std::size_t pages = 1;; ++pages) {
        auto call = call_platform(
            config, [&request, &query] { return request(query); }, std::cref(label));
        auto fetched = co_await call;
        ZELK_CO_TRY_ASSIGN(auto received, std::move(fetched));
        if (received.body_bytes > limits.body_bytes - body_bytes) {
            co_return fail(listing_size_message(label(), pages, limits.body_bytes));
        }
        body_bytes += received.body_bytes;
        if (received.decoded_bytes > limits.decoded_bytes - decoded_bytes) {
            co_return fail(listing_decoded_size_message(label(), pages, limits.decoded_bytes));
        }
        decoded_bytes += received.decoded_bytes;
        auto& page = received.value;
        if (items.empty()) {
            items = std::move(page.data);
        } else {
            items.insert(items.end(), std::make_move_iterator(page.data.begin()),
                         std::make_move_iterator(page.data.end()));
        }
        if (!page.next_cursor || one_page) break;
        if (pages >= limits.pages) co_return fail(page_limit_message(label(), limits.pages));
        if (!cursors_sent.insert(*page.next_cursor).second) {
            co_return fail(repeated_cursor_message(label(), *page.next_cursor));
        }
        query.next_cursor = quorvan::models::JsonValue(std::move(*page.next_cursor));
    }
    co_return items;
}

}  // namespace zelk::platform_access
