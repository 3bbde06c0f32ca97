#pragma once
// How far a listing that follows the platform's pages may go: its number of
// pages, and what its pages' bodies and decoded models come to together.

#include <cstddef>

#include "http/http_client.hpp"

namespace zelk::platform_access {

// Far more pages than any account fills; a platform that hands out a fresh
// cursor with every page would otherwise be followed until memory ran out.
inline constexpr std::size_t max_listing_pages = 10'000;

// Every page is kept until the listing ends, and each may be as large as one
// response may be: without a bound on them together, a few hundred large
// pages would exhaust memory before the page limit is reached. One
// response's worth in all is far beyond any account.
inline constexpr std::size_t max_listing_body_bytes = quorvan::http::kMaxResponseBodyBytes;

// What the pages' decoded models may take together. The bodies' bound alone
// lets a listing keep many times its bytes (a page of empty strings takes
// about 18 times its text); with this, what a listing keeps stays within one
// response's decoded worth.
inline constexpr std::size_t max_listing_decoded_bytes = quorvan::http::kMaxDecodedResponseBytes;

// The ceilings of one listing. The program always leaves them as they are;
// the listings that page take them from their caller so that a test can show
// where each one stops with pages of a few hundred bytes, where the real
// ceilings would take hundreds of MiB to reach.
struct ListingLimits {
    std::size_t pages = max_listing_pages;
    std::size_t body_bytes = max_listing_body_bytes;
    std::size_t decoded_bytes = max_listing_decoded_bytes;
};

}  // namespace zelk::platform_access
