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

#include "http/http_client.hpp"
#include "models/debug_text.hpp"
#include "models/json_value.hpp"
#include "platform_access/operation.hpp"
#include "platform_access/platform_call.hpp"
#include "support/expected.hpp"

namespace zelk::platform_access {

// A platform that hands back a cursor it already sent in the same listing
// would otherwise be asked for the same pages for ever.
std::string repeated_cursor_message(const std::string& label, const std::string& cursor);

// Far more pages than any account fills; a platform that hands out a fresh
// cursor with every page would otherwise be followed until memory ran out.
inline constexpr std::size_t max_listing_pages = 10'000;

std::string page_limit_message(const std::string& label, std::size_t page_limit);

// Every page is kept until the listing ends, and each may be as large as one
// response may be: without a bound on them together, a few hundred large
// pages would exhaust memory before the page limit is reached. One
// response's worth in all is far beyond any account.
inline constexpr std::size_t max_listing_body_bytes = quorvan::http::kMaxResponseBodyBytes;

std::string listing_size_message(const std::string& label, std::size_t pages, std::size_t body_limit);

// What the pages' decoded models may take together. The bodies' bound alone
// lets a listing keep many times its bytes (a page of empty strings takes
// about 18 times its text); with this, what a listing keeps stays within one
// response's decoded worth.
inline constexpr std::size_t max_listing_decoded_bytes = quorvan::http::kMaxDecodedResponseBytes;

std::string listing_decoded_size_message(const std::string& label, std::size_t pages, std::size_t decoded_limit);

// `request(query)` gives the task of one page (an http::Received value), the
// query's `next_cursor` set to the cursor of the page before; `label()` the
// text of its timing record (each page is timed on `config.now`). A listing
// that still has a next page after `page_limit` pages fails, and so does one
// whose pages' bodies, the last included, come to more than `body_limit`
// bytes together, or whose pages' decoded models to more than
// `decoded_limit` (bodies are checked first).
template <class Item, class Query, class Request, class Label>
Operation<std::vector<Item>> collect_pages(const ApiConfiguration& config, Query query, Request request, Label label,
                                           bool one_page, std::size_t page_limit = max_listing_pages,
                                           std::size_t body_limit = max_listing_body_bytes,
                                           std::size_t decoded_limit = max_listing_decoded_bytes) {
    std::vector<Item> items;
    std::set<std::string> cursors_sent;
    std::size_t body_bytes = 0;
    std::size_t decoded_bytes = 0;
    for (std::size_t pages = 1;; ++pages) {
        auto call = call_platform(
            config, [&request, &query] { return request(query); }, std::cref(label));
        auto fetched = co_await call;
        ZELK_CO_TRY_ASSIGN(auto received, std::move(fetched));
        if (received.body_bytes > body_limit - body_bytes) {
            co_return fail(listing_size_message(label(), pages, body_limit));
        }
        body_bytes += received.body_bytes;
        if (received.decoded_bytes > decoded_limit - decoded_bytes) {
            co_return fail(listing_decoded_size_message(label(), pages, decoded_limit));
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
        if (pages >= page_limit) co_return fail(page_limit_message(label(), page_limit));
        if (!cursors_sent.insert(*page.next_cursor).second) {
            co_return fail(repeated_cursor_message(label(), *page.next_cursor));
        }
        query.next_cursor = quorvan::models::JsonValue(std::move(*page.next_cursor));
    }
    co_return items;
}

}  // namespace zelk::platform_access
