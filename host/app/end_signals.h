#pragma once
// The signals that ask the program to end: the session's end (SIGTERM at
// logout), Ctrl+C in a terminal (SIGINT), a closed terminal (SIGHUP). Every
// place that blocks, handles, restores or re-raises them takes this list.
#include <array>
#include <csignal>
#include <functional>

namespace varu {

inline constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGINT, SIGHUP};

sigset_t end_signal_set();

// Blocks the end signals in this thread before start-up makes any other, so
// the program's threads, and the helper processes WebKit starts (the web and
// network processes inherit the mask), keep them pending instead of dying:
// a session that ends sends SIGTERM to all of its processes at once, and the
// web process must outlive that long enough for its page to write what it
// holds. Answers a descriptor that reads the pending ones, or -1.
int block_end_signals();

// Event-loop thread. The program takes the end signals both ways: a handler
// for a thread that does not block them (a library may start one before
// block_end_signals runs), and `signals_fd` (when not -1) for those left
// pending. `asked_to_end` runs on the loop for each with its number.
void watch_end_signals(int signals_fd, std::function<void(int number)> asked_to_end);

// Gives the end signals back their default action and unblocks them, so they
// end the process again (while a start-up failure's message waits).
void restore_end_signals();

}  // namespace varu
