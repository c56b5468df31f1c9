// A start-up failure where no message can be shown: its line on standard
// error and status 101. The cases run in child processes without a display.
#include "host/app/start_failure.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "host/app/end_signals.h"

namespace varu {
namespace {

// Fails without a display to open; `display` says whether to try.
void fail_without_display(bool display, std::function<void()> clear_screen, const std::string& message) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  fail_start(StartFailureDisplay{"Title", display, std::move(clear_screen)}, message);
}

void say_cleared() { std::fputs("screen cleared\n", stderr); }

// The end signals were blocked when start-up failed; one comes while the message waits.
void end_signal_while_message_waits() {
  block_end_signals();
  fail_without_display(true, [] { std::raise(SIGTERM); }, "failed");
}

TEST(StartFailureDeathTest, WithoutADisplayOnlyTheLineIsWritten) {
  EXPECT_EXIT(fail_without_display(false, say_cleared, "the manifest is broken"),
              testing::ExitedWithCode(kStartFailureStatus), "^the manifest is broken\n$");
}

TEST(StartFailureDeathTest, ClearsTheScreenBeforeTryingToShowTheMessage) {
  EXPECT_EXIT(fail_without_display(true, say_cleared, "no window could be built"),
              testing::ExitedWithCode(kStartFailureStatus), "no window could be built\n(.|\n)*screen cleared");
}

TEST(StartFailureDeathTest, TheEndSignalsEndTheProcessWhileTheMessageWaits) {
  EXPECT_EXIT(end_signal_while_message_waits(), testing::KilledBySignal(SIGTERM), "failed");
}

}  // namespace
}  // namespace varu
