/*
 * Keeps the current runtime per thread in a thread-local pointer, which the destructor puts back
 * so runtimes nest. Spawned threads are joined in batches until none remain, and only then are the
 * held resources released.
 */
#include "util/runtime.hpp"

namespace zelk::util {

namespace {
thread_local Runtime* current_runtime = nullptr;
}

Runtime::Runtime() : previous_(current_runtime) { current_runtime = this; }

Runtime::~Runtime() {
    // This loops because a joined task may have started threads of its own; the lock is let go
    // before joining, so those tasks can still register.
    for (;;) {
        std::vector<std::thread> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(threads_);
        }
        if (batch.empty()) break;
        for (auto& t : batch) t.join();
    }
    std::vector<std::shared_ptr<void>> held;
    {
        std::lock_guard lock(mutex_);
        held.swap(held_);
    }
    while (!held.empty()) held.pop_back();
    current_runtime = previous_;
}

void Runtime::hold(std::shared_ptr<void> resource) {
    std::lock_guard lock(mutex_);
    held_.push_back(std::move(resource));
}

Runtime* Runtime::current() noexcept { return current_runtime; }

void Runtime::start_thread(std::function<void()> body) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, body = std::move(body)] {
        current_runtime = this;
        body();
    });
}

}  // namespace zelk::util
