#pragma once
// Running tasks to completion on the calling thread.
//
// `block_on_together` puts the requests of several tasks in flight together
// on one client.  It ends at the first member that fails (a value whose
// `has_value()` is false, or an exception): the other members are dropped,
// which removes their transfers.  Otherwise it gives every result, in
// member order.

#include <cstddef>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "http/http_client.hpp"
#include "http/task.hpp"

namespace quorvan::http {

namespace detail {

// Starts each root in order and drives the client until every root is done
// or one has failed; gives the index of the failed root, or -1.
template <class Roots>
long run_roots(HttpClient& client, Roots& roots) {
    long failed = -1;
    auto check = [&]() {
        bool all_done = true;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            if (roots[i].failed()) {
                failed = static_cast<long>(i);
                return true;
            }
            all_done = all_done && roots[i].done();
        }
        return all_done;
    };
    for (auto& root : roots) {
        root.start();
        if (root.failed()) return check(), failed;
    }
    client.drive_until(check);
    return failed;
}

// A uniform view of one Task for run_roots.
template <class T>
struct Root {
    Task<T>* task;
    void start() { task->handle().resume(); }
    bool done() const { return task->done(); }
    bool failed() const { return task->failed(); }
};

struct AnyRoot {
    // Type-erased through function pointers so that a tuple of differently
    // typed tasks fits one vector.
    void* task;
    void (*start_fn)(void*);
    bool (*done_fn)(const void*);
    bool (*failed_fn)(const void*);
    void start() { start_fn(task); }
    bool done() const { return done_fn(task); }
    bool failed() const { return failed_fn(task); }
};

template <class T>
AnyRoot erase(Task<T>& task) {
    return AnyRoot{
        &task,
        [](void* t) { static_cast<Task<T>*>(t)->handle().resume(); },
        [](const void* t) { return static_cast<const Task<T>*>(t)->done(); },
        [](const void* t) { return static_cast<const Task<T>*>(t)->failed(); },
    };
}

}  // namespace detail

// Runs one task to its end.
template <class T>
T block_on(HttpClient& client, Task<T> task) {
    std::vector<detail::Root<T>> roots{{&task}};
    detail::run_roots(client, roots);
    return task.take();
}

// Runs tasks of the same error type E together; gives all values in member
// order or the first failure's error.
template <class E, class... Vs>
tl::expected<std::tuple<Vs...>, E> block_on_together(HttpClient& client, Task<tl::expected<Vs, E>>... tasks) {
    std::tuple<Task<tl::expected<Vs, E>>...> owned(std::move(tasks)...);
    std::vector<detail::AnyRoot> roots;
    std::apply([&](auto&... t) { (roots.push_back(detail::erase(t)), ...); }, owned);
    long failed = detail::run_roots(client, roots);
    if (failed >= 0) {
        std::optional<E> error;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((static_cast<long>(I) == failed ? void(error.emplace(std::move(std::get<I>(owned).take().error())))
                                             : void()),
             ...);
        }
        (std::index_sequence_for<Vs...>{});
        return tl::unexpected<E>(std::move(*error));
    }
    return std::apply([](auto&... t) { return std::tuple<Vs...>(std::move(*t.take())...); }, owned);
}

// Runs any number of like tasks together; gives the values in order or the
// first failure's error.
template <class V, class E>
tl::expected<std::vector<V>, E> block_on_all(HttpClient& client, std::vector<Task<tl::expected<V, E>>> tasks) {
    std::vector<detail::Root<tl::expected<V, E>>> roots;
    roots.reserve(tasks.size());
    for (auto& t : tasks) roots.push_back({&t});
    long failed = detail::run_roots(client, roots);
    if (failed >= 0) return tl::unexpected<E>(std::move(tasks[static_cast<std::size_t>(failed)].take().error()));
    std::vector<V> values;
    values.reserve(tasks.size());
    for (auto& t : tasks) values.push_back(std::move(*t.take()));
    return values;
}

}  // namespace quorvan::http
