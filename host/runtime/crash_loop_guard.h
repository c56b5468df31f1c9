#pragma once
// Tells recoveries that may go on from a loop of failures: at most `limit`
// failures within any `window`; the limit-th one within it says stop.
#include <chrono>
#include <cstddef>
#include <deque>

namespace varu {

class CrashLoopGuard {
 public:
  using Clock = std::chrono::steady_clock;

  CrashLoopGuard(std::size_t limit, Clock::duration window) : limit_(limit), window_(window) {}

  // Records a failure at `when`; true while recovering from it may go on.
  bool record(Clock::time_point when) {
    while (!times_.empty() && when - times_.front() >= window_) times_.pop_front();
    times_.push_back(when);
    return times_.size() < limit_;
  }

 private:
  std::size_t limit_;
  Clock::duration window_;
  std::deque<Clock::time_point> times_;
};

}  // namespace varu
