#pragma once
// A lazily started coroutine with one result.  Awaiting a Task runs it on
// the awaiting coroutine's thread; destroying a Task destroys its frame and
// with it every transfer the frame still has in flight.

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace quorvan::http {

template <class T>
class [[nodiscard]] Task {
  public:
    struct promise_type {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> continuation;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }

        struct Final {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        Final final_suspend() noexcept { return {}; }

        void return_value(T v) { value.emplace(std::move(v)); }
        void unhandled_exception() { error = std::current_exception(); }
    };

    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Awaiting from another coroutine.
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        handle_.promise().continuation = awaiting;
        return handle_;
    }
    T await_resume() { return take(); }

    // Driving as a root (see drive.hpp).
    Handle handle() const noexcept { return handle_; }
    bool done() const noexcept { return handle_ && handle_.done(); }
    // Whether it finished with an exception or with a value that reports
    // failure through `has_value()`.
    bool failed() const {
        if (!done()) return false;
        auto& p = handle_.promise();
        if (p.error) return true;
        if constexpr (requires(const T& t) { t.has_value(); }) {
            return p.value && !p.value->has_value();
        } else {
            return false;
        }
    }
    T take() {
        auto& p = handle_.promise();
        if (p.error) std::rethrow_exception(p.error);
        return std::move(*p.value);
    }

  private:
    explicit Task(Handle h) : handle_(h) {}
    void reset() noexcept {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

}  // namespace quorvan::http
