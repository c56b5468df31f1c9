// How often the pages may be brought back before a loop of failures ends it.
#include "host/runtime/crash_loop_guard.h"

#include <gtest/gtest.h>

#include <vector>

namespace varu {
namespace {

using namespace std::chrono_literals;

TEST(CrashLoopGuardTest, TheThirdFailureWithinAMinuteSaysStop) {
  struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> failures;  // since the first
    std::vector<bool> go_on;
  };
  // At 59999ms the first failure is still inside the minute, so the third stops. At exactly 60s it
  // has left, so the window excludes a failure that is a full minute old.
  const std::vector<Case> cases{
      {"three in quick succession", {0ms, 100ms, 200ms}, {true, true, false}},
      {"the third just inside the minute", {0ms, 30s, 59999ms}, {true, true, false}},
      {"the first has left the minute", {0ms, 30s, 60s}, {true, true, true}},
      {"spread out, never three in a minute", {0ms, 40s, 80s, 120s, 160s}, {true, true, true, true, true}},
      {"a loop after a quiet spell", {0ms, 70s, 71s, 72s}, {true, true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new guard allowing three failures in 60s. record returns true while the
    // pages may be brought back. In the last case, failures at 70s, 71s and 72s make three within
    // one minute.
    CrashLoopGuard guard(3, 60s);
    const auto start = CrashLoopGuard::Clock::now();
    std::vector<bool> answers;
    for (const auto at : c.failures) answers.push_back(guard.record(start + at));
    EXPECT_EQ(answers, c.go_on);
  }
}

}  // namespace
}  // namespace varu
