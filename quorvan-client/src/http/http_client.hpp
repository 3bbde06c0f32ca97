#pragma once
// The HTTP client of one configuration: a curl multi handle that keeps the
// connections alive between requests and runs every transfer on the thread
// that drives it.  Requests are awaited from coroutines (Task); a driver
// (drive.hpp) runs the multi handle until the tasks it blocks on are done.
//
// Settings that never change: HTTP/1.1, http and https only (redirects
// included), at most 10 redirects, TLS 1.2 or later with the peer and host
// name verified, proxies read from the environment once, no verbose output.
// Its limits (HttpClientLimits) bound the body and the time-outs, and what
// decoding an answer may build (applied by the request cycle); the heads of
// one request's answers are bounded too (kMaxResponseHeaderBytes).  Only one
// thread may use a client.

#include <chrono>
#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "http/proxy_settings.hpp"
#include "http/request.hpp"
#include "http/transport_error.hpp"

namespace quorvan::http {

struct Transfer;
struct TransferDeleter {
    void operator()(Transfer* transfer) const noexcept;
};

using SendResult = tl::expected<RawResponse, TransportError>;

// Far beyond any answer of the platform, and still far below what would
// exhaust memory: a longer body (an endless stream included) ends the
// request with a transport error.
inline constexpr std::size_t kMaxResponseBodyBytes = std::size_t{256} << 20;

// What the models decoded from one response body may take in memory (their
// objects and the buffers of their strings and lists, as json::DecodeBudget
// counts them), the error entity of a failed response included. A body far
// under its own limit may decode to many times its length (a list of empty
// strings: 3 bytes of JSON for each 32-byte string); past this the request
// ends with a transport error instead of memory running out.
inline constexpr std::size_t kMaxDecodedResponseBytes = std::size_t{256} << 20;

// What the heads of one request's answers may hold together, every answer of
// a redirect chain and every 1xx included, as received (status lines, header
// lines and the blank lines that end them). curl refuses a single header line
// of this length itself; counting them all ends a head of endless lines too,
// and either way the request ends with one transport error.
inline constexpr std::size_t kMaxResponseHeaderBytes = std::size_t{100} << 10;

// The cause of the transport error (kind Body) that ends a request when a
// part of its answer passes its limit: "response body larger than 256 MiB",
// and the same words for the heads and for what decoding built.
std::string too_large_cause(std::string_view what, std::size_t limit);

// What ends a request that would otherwise wait for ever: a connection
// (name, TCP and TLS, or the proxy's) not made within `connect_timeout`, or
// an exchange that moves less than a byte a second for `stall_timeout`.
// Both are far beyond what the platform takes on a slow network; tests
// lower them to see them at work within a second or two.
struct HttpClientLimits {
    std::size_t max_body_bytes = kMaxResponseBodyBytes;
    std::size_t max_decoded_bytes = kMaxDecodedResponseBytes;
    std::chrono::milliseconds connect_timeout = std::chrono::seconds(30);
    std::chrono::seconds stall_timeout = std::chrono::seconds(120);
};

class HttpClient {
  public:
    static tl::expected<std::shared_ptr<HttpClient>, TransportError> create(ProxySettings proxies,
                                                                            HttpClientLimits limits = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Awaitable result of send(): the request is checked when made; nothing
    // goes out before it is awaited.  Destroying it while in flight aborts
    // the transfer.
    class [[nodiscard]] Send {
      public:
        Send(Send&&) noexcept = default;
        ~Send();
        bool await_ready() const noexcept { return failure_.has_value(); }
        bool await_suspend(std::coroutine_handle<> waiter);
        SendResult await_resume();

      private:
        friend class HttpClient;
        Send() = default;
        std::unique_ptr<Transfer, TransferDeleter> transfer_;
        std::optional<TransportError> failure_;
    };

    Send send(Request request);

    // Runs the transfers in flight, resuming the coroutine of each one that
    // ends, until `finished` holds.  Throws std::logic_error when nothing is
    // in flight while `finished` does not hold, or when called re-entrantly.
    void drive_until(const std::function<bool()>& finished);

    std::size_t transfers_in_flight() const noexcept { return in_flight_; }

    // The limits this client holds every request to.
    const HttpClientLimits& limits() const noexcept { return limits_; }

    // The credentials of the proxies, which no message may show (see
    // proxy_credentials); the transport's own messages are already clear of
    // them.
    const std::vector<std::string>& proxy_secrets() const noexcept { return proxy_secrets_; }

  private:
    friend struct Transfer;
    HttpClient(void* multi, ProxySettings proxies, HttpClientLimits limits);
    void* multi_;
    ProxySettings proxies_;
    std::vector<std::string> proxy_secrets_;
    HttpClientLimits limits_;
    std::size_t in_flight_ = 0;
    bool driving_ = false;
};

}  // namespace quorvan::http
