#pragma once
// The per-run runtime: one is built for each call of `run` and dropped before
// the call returns. The command itself runs on the caller's thread; the
// runtime owns the threads of the tasks it spawns and joins them on drop, so
// nothing started by a run outlives it.

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace zelk::util {

class Runtime {
  public:
    // Becomes the current runtime of the constructing thread until dropped.
    Runtime();
    // Joins every spawned task (also tasks spawned while joining), then
    // releases the held resources, newest first. Must run on the thread that
    // built the runtime.
    ~Runtime();

    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Runs `task` on a thread of its own; the future gives its result or its
    // exception. Dropping the future does not detach the task: the runtime
    // still joins it. Throws std::system_error when no thread can be started.
    template <class F>
    auto spawn(F&& task) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
        using R = std::invoke_result_t<std::decay_t<F>>;
        auto packaged = std::make_shared<std::packaged_task<R()>>(std::forward<F>(task));
        auto result = packaged->get_future();
        start_thread([packaged] { (*packaged)(); });
        return result;
    }

    // Keeps `resource` alive until the runtime is dropped, after its tasks.
    void hold(std::shared_ptr<void> resource);

    // The runtime of the run the calling thread belongs to (the thread that
    // built it, or a task it spawned), or null outside a run.
    static Runtime* current() noexcept;

  private:
    void start_thread(std::function<void()> body);

    std::mutex mutex_;
    std::vector<std::thread> threads_;
    std::vector<std::shared_ptr<void>> held_;
    Runtime* previous_;
};

}  // namespace zelk::util
