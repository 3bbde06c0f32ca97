#pragma once
// How far a listing that follows the platform's pages may go: its number of
// pages, and what its pages' bodies and decoded models come to together.

#include <cstddef>

#include "http/http_client.hpp"

namespace zelk::platform_access {

// Far more pages than any account fills; a platform that hands out a fresh
// cursor with every page would otherwise be followed until memory ran out.
inline constexpr std::size_t listing_page_limit = 10'000;

// Every page is kept until the listing ends, and each may be as large as one
// response may be: without a limit on them together, a few hundred large
// pages would exhaust memory before the page limit is reached. One
// response's worth in all is far beyond any account.
inline constexpr std::size_t listing_body_limit = quorvan::http::kMaxResponseBodyBytes;

// What the pages' decoded models may take together. The bodies' limit alone
// lets a listing keep many times its bytes (a page of empty strings takes
// about 18 times its text); with this, what a listing keeps stays within one
// response's decoded worth.
inline constexpr std::size_t listing_decoded_limit = quorvan::http::kMaxDecodedResponseBytes;

// The limits of one listing; left as they are, the real ones above, which
// the program always uses. The listings that page take them from their
// caller so that a test can show where each one stops with pages of a few
// hundred bytes, where the real limits would take hundreds of MiB to reach.
struct ListingLimits {
    std::size_t pages = listing_page_limit;
    std::size_t body_bytes = listing_body_limit;
    std::size_t decoded_bytes = listing_decoded_limit;
};

}  // namespace zelk::platform_access
