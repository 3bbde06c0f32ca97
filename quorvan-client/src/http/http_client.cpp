#include "http/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "http/url.hpp"
#include "support/secret_redaction.hpp"
#include "support/size_text.hpp"

namespace quorvan::http {

const char* method_name(Method method) noexcept {
    switch (method) {
        case Method::Get:
            return "GET";
        case Method::Post:
            return "POST";
        case Method::Delete:
            return "DELETE";
    }
    return "GET";
}

struct Transfer {
    HttpClient* client = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url_for_messages;
    std::string body_out;
    bool discard_success_body = false;
    std::array<char, CURL_ERROR_SIZE> error_buffer{};
    RawResponse response;
    // The answer whose head is being read, and whether a complete head
    // that curl will not follow (the final answer's) has arrived.
    long head_status = 0;
    bool head_has_location = false;
    bool final_head = false;
    // Whether the body went past the client's limit (the transfer was cut
    // there).
    bool body_too_large = false;
    // The bytes of every head so far, and whether they went past the limit.
    std::size_t header_bytes = 0;
    bool headers_too_large = false;
    // An allocation failed in a callback, where no exception may pass
    // through curl: the transfer was cut and the failure is thrown again
    // when the request is resumed.
    bool out_of_memory = false;
    bool added = false;
    bool finished = false;
    CURLcode code = CURLE_OK;
    std::coroutine_handle<> waiter;

    const HttpClientLimits& limits() const noexcept { return client->limits_; }

    ~Transfer() {
        if (added) {
            curl_multi_remove_handle(static_cast<CURLM*>(client->multi_), easy);
            --client->in_flight_;
        }
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }

    void detach() {
        if (!added) return;
        curl_multi_remove_handle(static_cast<CURLM*>(client->multi_), easy);
        added = false;
        --client->in_flight_;
    }
};

void TransferDeleter::operator()(Transfer* transfer) const noexcept { delete transfer; }

namespace {

constexpr long kMaxRedirects = 10;

// A header line curl refuses is reported as running out of memory, before the
// header callback sees it: the limit of the heads together must be curl's
// line limit for that failure to mean "the heads were too large".
static_assert(kMaxResponseHeaderBytes == CURL_MAX_HTTP_HEADER);

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool valid_header_value(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return (c < 32 && c != '\t') || c == 127;
    });
}

std::string trim_ows(std::string_view s) {
    auto is_ows = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && is_ows(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ows(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// The status code of a status line "HTTP/1.1 200 OK", or 0.
long status_of(std::string_view line) {
    auto space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    long status = 0;
    for (std::size_t i = space + 1; i < line.size() && i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

std::size_t read_header(Transfer* t, char* data, std::size_t size, std::size_t count) {
    std::string_view line(data, size * count);
    if (line.size() > kMaxResponseHeaderBytes - t->header_bytes) {
        // Returning less than given makes curl end the transfer.
        t->headers_too_large = true;
        return 0;
    }
    t->header_bytes += line.size();
    if (line.starts_with("HTTP/")) {
        // Each answer of a redirect chain, and each 1xx, starts afresh.
        t->response.content_type.reset();
        t->response.body.clear();
        t->head_status = status_of(line);
        t->head_has_location = false;
        t->final_head = false;
        return size * count;
    }
    if (line == "\r\n" || line == "\n") {
        const bool informational = t->head_status < 200;
        const bool followed = t->head_status >= 300 && t->head_status <= 399 && t->head_has_location;
        t->final_head = !informational && !followed;
        return size * count;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos && iequals(line.substr(0, colon), "location")) {
        t->head_has_location = true;
    }
    if (colon != std::string_view::npos && !t->response.content_type &&
        iequals(line.substr(0, colon), "content-type")) {
        t->response.content_type = trim_ows(line.substr(colon + 1));
    }
    return size * count;
}

std::size_t read_body(Transfer* t, char* data, std::size_t size, std::size_t count) {
    if (t->discard_success_body) {
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 400 || status > 599) return size * count;
    }
    const std::size_t n = size * count;
    const std::size_t limit = t->limits().max_body_bytes;
    if (n > limit - t->response.body.size()) {
        // Returning less than given makes curl end the transfer.
        t->body_too_large = true;
        return 0;
    }
    std::string& body = t->response.body;
    if (body.size() + n > body.capacity()) {
        // Grown by doubling, but never past the limit: a body just under it
        // must not take twice the room.
        body.reserve(std::min(std::max(body.capacity() * 2, body.size() + n), limit));
    }
    body.append(data, n);
    return n;
}

// A callback of curl, which no exception may pass through: a failed
// allocation cuts the transfer (returning less than given does) and is
// thrown again when the request resumes.
template <std::size_t (*read)(Transfer*, char*, std::size_t, std::size_t)>
std::size_t curl_callback(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    try {
        return read(t, data, size, count);
    } catch (const std::bad_alloc&) {
        t->out_of_memory = true;
        return 0;
    }
}

TransportErrorKind failure_kind(const Transfer& t) {
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    long redirects = 0;
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_COUNT, &redirects);
    switch (t.code) {
        case CURLE_TOO_MANY_REDIRECTS:
            return TransportErrorKind::Redirect;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return redirects > 0 ? TransportErrorKind::Redirect : TransportErrorKind::Request;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_PROXY:
            return TransportErrorKind::Connect;
        default:
            break;
    }
    // A status line arrived, so what failed was reading the rest.
    return status ? TransportErrorKind::Body : TransportErrorKind::Request;
}

// curl quotes a proxy URL it cannot use whole ("Unsupported proxy scheme
// for 'foo://user:pw@host'"): show it without its user information, and
// hide any other trace of the credentials.
void hide_proxy_credentials(std::string& text, const ProxySettings& proxies, const std::vector<std::string>& secrets) {
    for (const auto* proxy : {&proxies.http, &proxies.https, &proxies.all}) {
        if (!*proxy || proxy->value().empty()) continue;
        const std::string shown = redact_url(**proxy);
        for (auto at = text.find(**proxy); at != std::string::npos; at = text.find(**proxy, at + shown.size())) {
            text.replace(at, (*proxy)->size(), shown);
        }
    }
    support::redact_secrets(text, secrets);
}

// "host:port" of a URL as shown in messages.
std::string_view authority_of(std::string_view url) {
    const auto start = url.find("://");
    if (start == std::string_view::npos) return url;
    url.remove_prefix(start + 3);
    return url.substr(0, url.find_first_of("/?#"));
}

std::string timeout_text(std::chrono::milliseconds timeout) {
    if (timeout.count() % 1000 == 0) return std::to_string(timeout.count() / 1000) + " s";
    return std::to_string(timeout.count()) + " ms";
}

// Which of the two time-outs ran out: the connection was never made (nothing
// could be sent), or an exchange under way stopped moving.
TransportError timeout_error(const Transfer& t) {
    curl_off_t connected_after = 0;
    curl_easy_getinfo(t.easy, CURLINFO_PRETRANSFER_TIME_T, &connected_after);
    const std::string host(authority_of(t.url_for_messages));
    if (connected_after == 0) {
        return TransportError{
            TransportErrorKind::Connect, t.url_for_messages,
            "connect time-out: no connection to " + host + " within " + timeout_text(t.limits().connect_timeout)};
    }
    return TransportError{
        failure_kind(t), t.url_for_messages,
        "response time-out: " + host + " sent less than a byte a second for " + timeout_text(t.limits().stall_timeout)};
}

// A response part past its limit, for `what` ("response body").
TransportError too_large_error(const Transfer& t, std::string_view what, std::size_t limit) {
    return TransportError{TransportErrorKind::Body, t.url_for_messages, too_large_cause(what, limit)};
}

// Whether the heads went past their limit: counted here, or a single line
// that curl refused. curl reports that as running out of memory; read so
// only while an answer's head was awaited (the request sent, the final head
// not yet complete), where a line too long is what ends a transfer that way.
bool headers_too_large(const Transfer& t) {
    if (t.headers_too_large) return true;
    if (t.code != CURLE_OUT_OF_MEMORY || t.final_head) return false;
    long request_bytes = 0;
    curl_easy_getinfo(t.easy, CURLINFO_REQUEST_SIZE, &request_bytes);
    return request_bytes > 0;
}

std::string scheme_of(std::string_view url) {
    std::string scheme(url.substr(0, url.find(':')));
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

}  // namespace

std::string too_large_cause(std::string_view what, std::size_t limit) {
    std::string cause(what);
    cause += " larger than ";
    cause += support::size_text(limit);
    return cause;
}

HttpClient::HttpClient(void* multi, ProxySettings proxies, HttpClientLimits limits)
    : multi_(multi), proxies_(std::move(proxies)), proxy_secrets_(proxy_credentials(proxies_)), limits_(limits) {}

HttpClient::~HttpClient() { curl_multi_cleanup(static_cast<CURLM*>(multi_)); }

tl::expected<std::shared_ptr<HttpClient>, TransportError> HttpClient::create(ProxySettings proxies,
                                                                             HttpClientLimits limits) {
    global_init();
    CURLM* multi = curl_multi_init();
    if (!multi) {
        return tl::unexpected(
            TransportError{TransportErrorKind::Builder, std::nullopt, "could not create the connection pool"});
    }
    // Idle connections kept for later requests of the same command.
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 32L);
    return std::shared_ptr<HttpClient>(new HttpClient(multi, std::move(proxies), limits));
}

HttpClient::Send HttpClient::send(Request request) {
    Send send;
    const std::string shown_url = redact_url(request.url);
    auto build_error = [&](const char* what) {
        send.failure_ = TransportError{TransportErrorKind::Builder, shown_url, what};
        return std::move(send);
    };
    if (!is_absolute_http_url(request.url)) return build_error("not an absolute http or https URL");
    for (const auto& [name, value] : request.headers) {
        if (!valid_header_value(value)) return build_error("invalid HTTP header value");
    }

    auto t = std::unique_ptr<Transfer, TransferDeleter>(new Transfer);
    t->client = this;
    t->url_for_messages = shown_url;
    t->discard_success_body = request.discard_success_body;
    t->easy = curl_easy_init();
    if (!t->easy) return build_error("could not create a transfer");

    bool has_accept = false;
    for (const auto& [name, value] : request.headers) {
        has_accept = has_accept || iequals(name, "accept");
        std::string line = name + ": " + value;
        // curl sends "name:" with nothing after it as a removal; "name;"
        // is its spelling of an empty value.
        if (value.empty()) line = name + ";";
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    if (!has_accept) t->headers = curl_slist_append(t->headers, "accept: */*");
    t->headers = curl_slist_append(t->headers, "Expect:");

    CURL* e = t->easy;
    const std::string proxy = proxy_for_scheme(proxies_, scheme_of(request.url));
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error_buffer.data());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(e, CURLOPT_NOPROXY, proxies_.no_proxy ? proxies_.no_proxy->c_str() : "");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect_timeout.count()));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.stall_timeout.count()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    // A proxy's answer to CONNECT is no answer of the platform's.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &curl_callback<read_header>);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &curl_callback<read_body>);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    // A body announced past the limit fails before any of it is read.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.max_body_bytes));
    switch (request.method) {
        case Method::Get:
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
            break;
        case Method::Post:
            t->body_out = request.body.value_or("");
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body_out.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body_out.size()));
            break;
        case Method::Delete:
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
            break;
    }
    send.transfer_ = std::move(t);
    return send;
}

HttpClient::Send::~Send() = default;

bool HttpClient::Send::await_suspend(std::coroutine_handle<> waiter) {
    Transfer& t = *transfer_;
    auto* multi = static_cast<CURLM*>(t.client->multi_);
    if (curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
        failure_ = TransportError{TransportErrorKind::Request, t.url_for_messages, "could not start the transfer"};
        return false;
    }
    t.added = true;
    ++t.client->in_flight_;
    t.waiter = waiter;
    return true;
}

SendResult HttpClient::Send::await_resume() {
    if (failure_) return tl::unexpected(std::move(*failure_));
    Transfer& t = *transfer_;
    if (t.out_of_memory) throw std::bad_alloc();
    if (t.code != CURLE_OK && headers_too_large(t)) {
        return tl::unexpected(too_large_error(t, "response headers", kMaxResponseHeaderBytes));
    }
    if (t.code != CURLE_OK && t.discard_success_body && t.final_head && (t.head_status < 400 || t.head_status > 599)) {
        // A success whose body is never looked at: losing the body on the
        // way does not undo it.
        t.response.status = t.head_status;
        return std::move(t.response);
    }
    if (t.code != CURLE_OK && (t.body_too_large || t.code == CURLE_FILESIZE_EXCEEDED)) {
        return tl::unexpected(too_large_error(t, "response body", t.limits().max_body_bytes));
    }
    if (t.code == CURLE_OPERATION_TIMEDOUT) return tl::unexpected(timeout_error(t));
    if (t.code != CURLE_OK) {
        std::string cause = t.error_buffer[0] ? std::string(t.error_buffer.data()) : curl_easy_strerror(t.code);
        while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r')) cause.pop_back();
        hide_proxy_credentials(cause, t.client->proxies_, t.client->proxy_secrets_);
        return tl::unexpected(TransportError{failure_kind(t), t.url_for_messages, std::move(cause)});
    }
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.response.status);
    return std::move(t.response);
}

void HttpClient::drive_until(const std::function<bool()>& finished) {
    if (driving_) throw std::logic_error("HTTP client driven re-entrantly");
    driving_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{driving_};

    auto* multi = static_cast<CURLM*>(multi_);
    std::vector<Transfer*> ended;
    while (!finished()) {
        if (in_flight_ == 0) throw std::logic_error("waiting with no transfer in flight");
        int running = 0;
        curl_multi_perform(multi, &running);
        ended.clear();
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            t->code = msg->data.result;
            ended.push_back(t);
        }
        for (Transfer* t : ended) {
            t->detach();
            t->finished = true;
        }
        if (!ended.empty()) {
            // Resuming a coroutine never destroys another task's transfer:
            // tasks are only dropped by the caller, once `finished` holds.
            for (std::size_t i = 0; i < ended.size(); ++i) {
                auto waiter = ended[i]->waiter;
                ended[i]->waiter = {};
                if (waiter) waiter.resume();
                if (finished()) return;
            }
            continue;
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace quorvan::http
