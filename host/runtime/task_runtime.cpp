/*
 * Worker threads take tasks from one shared queue under mutex_. spawn pushes a task and wakes one
 * worker; destruction drops queued tasks, wakes all workers and joins them, letting running tasks
 * finish.
 */
#include "host/runtime/task_runtime.h"

namespace varu {

TaskRuntime::TaskRuntime(unsigned workers) {
  // hardware_concurrency() may report 0, hence the floor of one.
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

TaskRuntime::~TaskRuntime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();  // tasks not yet started are dropped, as at process end
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskRuntime::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping is checked before the queue, so a worker leaves even when tasks remain.
      if (stopping_) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace varu
