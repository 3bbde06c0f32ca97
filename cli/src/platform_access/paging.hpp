#pragma once
// The paging loop shared by the listings that follow `next_cursor`: one
// request per page, strictly one after the other, a timing record per page,
// every page's `data` in order.  A page without a cursor ends the listing;
// so does the first page when `one_page` is set (a listing with a limit).
// The first failure ends it with that page's error and drops the rest.

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

// `request(query)` gives the task of one page, the query's `next_cursor`
// set to the cursor of the page before; `label()` the text of its timing
// record. A listing that still has a next page after `page_limit` pages
// fails.
template <class Item, class Query, class Request, class Label>
Operation<std::vector<Item>> collect_pages(Query query, Request request, Label label, bool one_page,
                                           std::size_t page_limit = max_listing_pages) {
    std::vector<Item> items;
    std::set<std::string> cursors_sent;
    for (std::size_t pages = 1;; ++pages) {
        auto call = call_platform([&request, &query] { return request(query); }, std::cref(label));
        auto fetched = co_await call;
        ZELK_CO_TRY_ASSIGN(auto page, std::move(fetched));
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
