#pragma once
// The one way the program calls the platform: read the clock, run the
// request, and then either emit the timing record "<label> took <elapsed>"
// (debug level, target "_zelk::api") and give the decoded value, or turn the
// client error into a command error whose one message is its debug text.
//
//     Operation<BidModel> get_bid(const ApiConfiguration& config, std::string bid_fid) {
//         return call_platform(
//             config, [&config, bid_fid] { return apis::get_bid_v2_spot_bids_bid_fid_get(config, bid_fid); },
//             [bid_fid] { return "GET /v2/spot/bids/" + bid_fid; });
//     }
//
// The clock is the configuration's `now` (the run's clock, which `ctx.api()`
// puts there), read as every call starts and again when a record is
// emitted. Nothing else is measured or formatted unless the logging facade
// admits debug records; a failed call emits no record.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "models/client_error.hpp"
#include "platform_access/duration_text.hpp"
#include "platform_access/operation.hpp"
#include "util/command_error.hpp"
#include "util/log.hpp"

namespace zelk::platform_access {

inline constexpr std::string_view log_target = "_zelk::api";

// The clock a call is timed on: the configuration's.
using TimingClock = decltype(ApiConfiguration::now);

// `start` is when the call began on `now`; `label()` gives the text in front
// of " took ". Neither the clock nor the label is read unless the record is
// emitted.
template <class LabelFn>
void record_timing(const TimingClock& now, std::chrono::steady_clock::time_point start, LabelFn&& label) {
    using util::log::Level;
    if (!util::log::enabled(Level::Debug)) return;
    auto elapsed = now() - start;
    if (elapsed < elapsed.zero()) elapsed = elapsed.zero();
    std::string message = std::forward<LabelFn>(label)();
    message += " took ";
    message += format_duration(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
    util::log::emit(Level::Debug, log_target, message);
}

// Nothing of the client error is kept but its debug text.
template <class E>
CommandError map_client_error(quorvan::models::ClientError<E> error) {
    return CommandError(quorvan::models::debug_format_client_error(error));
}

// What a request made by `MakeRequest` gives: the client's own result.
template <class MakeRequest>
using ClientOutcome = decltype(std::declval<std::invoke_result_t<MakeRequest&>&>().await_resume());

// Runs the request that `make_request()` gives (it is made after the clock
// is read, so the time covers building it) and records its time on
// `config.now` when it succeeds; the client's result as it came. For a caller
// that reads the client error itself (a 404 that means "no such bid").
template <class MakeRequest, class Label>
quorvan::http::Task<ClientOutcome<MakeRequest>> timed_request(const ApiConfiguration& config, MakeRequest make_request,
                                                              Label label) {
    const TimingClock now = config.now;
    const auto start = now();
    auto request = make_request();
    auto outcome = co_await request;
    if (outcome) record_timing(now, start, label);
    co_return std::move(outcome);
}

// timed_request with the client error mapped: the decoded value, or the
// command error made by map_client_error.
template <class MakeRequest, class Label>
Operation<typename ClientOutcome<MakeRequest>::value_type> call_platform(const ApiConfiguration& config,
                                                                         MakeRequest make_request, Label label) {
    auto request = timed_request(config, std::move(make_request), std::move(label));
    auto outcome = co_await request;
    if (!outcome) co_return tl::unexpected(map_client_error(std::move(outcome.error())));
    co_return std::move(*outcome);
}

}  // namespace zelk::platform_access
