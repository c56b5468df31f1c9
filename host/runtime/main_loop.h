#pragma once
// Hands work to the event-loop thread (the process's main thread).
#include <functional>
#include <future>
#include <type_traits>

namespace varu {

// Marks the calling thread as the event-loop thread; called once by start-up.
void mark_main_thread();
bool on_main_thread();

// Runs `work` on the event-loop thread later. Returns false when the loop has ended.
bool post_to_main(std::function<void()> work);

// Runs `work` on the event-loop thread and waits for its result; runs it at
// once when called there already.
template <typename F>
auto run_on_main_sync(F&& work) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) return work();
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
  auto result = task->get_future();
  if (!post_to_main([task] { (*task)(); })) throw std::runtime_error("event loop has ended");
  return result.get();
}

// Ends the main loop started by `run_main_loop`.
void quit_main_loop();
void run_main_loop();

}  // namespace varu
