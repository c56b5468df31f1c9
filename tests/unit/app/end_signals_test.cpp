// The end signals: blocked, they wait to be read instead of ending the
// process; watched, each reaches the program once; restored, they end it.
// Each case runs in a child process of its own, since it changes the
// process's signal mask and handlers.
#include "host/app/end_signals.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "host/app/process_end.h"

namespace varu {
namespace {

// Exits 0 when each end signal raised was read from the descriptor.
void read_blocked_signals() {
  const int fd = block_end_signals();
  if (fd < 0) std::_Exit(2);
  for (const int number : kEndSignals) {
    std::raise(number);
    signalfd_siginfo info{};
    if (read(fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) std::_Exit(3);
    if (static_cast<int>(info.ssi_signo) != number) std::_Exit(4);
  }
  std::_Exit(0);
}

// Exits 0 when each end signal sent to the process was heard exactly once.
void hear_watched_signals() {
  const int fd = block_end_signals();
  std::map<int, int> heard;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  watch_end_signals(fd, [&heard, loop](int number) {
    ++heard[number];
    if (heard.size() == kEndSignals.size()) g_main_loop_quit(loop);
  });
  for (const int number : kEndSignals) kill(getpid(), number);
  g_timeout_add(
      5000,
      [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  // Whatever else is due runs too, so a signal heard twice shows.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  for (const int number : kEndSignals) {
    if (heard[number] != 1) std::_Exit(10 + number);
  }
  std::_Exit(heard.size() == kEndSignals.size() ? 0 : 1);
}

void raise_after_restoring(int number) {
  block_end_signals();
  restore_end_signals();
  std::raise(number);
  std::_Exit(0);
}

// The text is held in a buffer when the process ends.
void end_with_buffered_text(int status, int signal_number) {
  block_end_signals();
  FILE* out = fdopen(dup(STDERR_FILENO), "w");
  setvbuf(out, nullptr, _IOFBF, 1024);
  std::fputs("written at the end", out);
  end_process(status, signal_number);
}

TEST(EndSignalsDeathTest, BlockedSignalsWaitInTheDescriptor) {
  EXPECT_EXIT(read_blocked_signals(), testing::ExitedWithCode(0), "");
}

TEST(EndSignalsDeathTest, WatchedSignalsReachTheProgramOnceEach) {
  EXPECT_EXIT(hear_watched_signals(), testing::ExitedWithCode(0), "");
}

class RestoredEndSignalDeathTest : public testing::TestWithParam<int> {};

TEST_P(RestoredEndSignalDeathTest, EndsTheProcessAgain) {
  EXPECT_EXIT(raise_after_restoring(GetParam()), testing::KilledBySignal(GetParam()), "");
}

INSTANTIATE_TEST_SUITE_P(EndSignals, RestoredEndSignalDeathTest, testing::ValuesIn(kEndSignals));

TEST(ProcessEndDeathTest, EndsByTheSignalThatAskedAfterWritingWhatIsBuffered) {
  EXPECT_EXIT(end_with_buffered_text(128 + SIGTERM, SIGTERM), testing::KilledBySignal(SIGTERM), "written at the end");
}

TEST(ProcessEndDeathTest, EndsWithTheStatusWhenNoSignalAsked) {
  EXPECT_EXIT(end_with_buffered_text(7, 0), testing::ExitedWithCode(7), "written at the end");
}

}  // namespace
}  // namespace varu
