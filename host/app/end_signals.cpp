/*
 * Routes the end signals into the GLib main loop. block_end_signals blocks them and opens a
 * descriptor that queues them. watch_end_signals passes each one, with its number, to a single
 * callback through GLib's signal sources and that descriptor. restore_end_signals puts back
 * default handling and unblocks them.
 */
#include "host/app/end_signals.h"

#include <glib-unix.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <memory>
#include <utility>

namespace varu {

sigset_t end_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : kEndSignals) sigaddset(&set, number);
  return set;
}

int block_end_signals() {
  const sigset_t set = end_signal_set();
  // The mask is per thread; threads created after this call inherit the block.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Non-blocking, so the watch's read loop stops once the queue is empty; -1 when the descriptor
  // cannot be made.
  return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

void watch_end_signals(int signals_fd, std::function<void(int number)> asked_to_end) {
  // Shared by the handlers and the descriptor's watch; they live as long as the loop.
  auto shared = std::make_shared<std::function<void(int)>>(std::move(asked_to_end));
  for (const int number : kEndSignals) {
    struct Request {
      std::shared_ptr<std::function<void(int)>> asked_to_end;
      int number;
    };
    g_unix_signal_add_full(
        G_PRIORITY_HIGH, number,
        [](gpointer data) -> gboolean {
          const auto* request = static_cast<Request*>(data);
          (*request->asked_to_end)(request->number);
          // Kept installed, so every later signal of this number also reaches the callback.
          return G_SOURCE_CONTINUE;
        },
        std::make_unique<Request>(Request{shared, number}).release(),
        [](gpointer data) { std::unique_ptr<Request>(static_cast<Request*>(data)); });
  }
  // Without a descriptor, only GLib's signal sources deliver the signals.
  if (signals_fd < 0) return;
  using Handler = std::shared_ptr<std::function<void(int)>>;
  g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, signals_fd, G_IO_IN,
      [](gint fd, GIOCondition, gpointer data) -> gboolean {
        const Handler handler = *static_cast<Handler*>(data);
        signalfd_siginfo info{};
        // Drains every queued record in one wake-up, calling once per signal; a short read or
        // EAGAIN ends the loop.
        while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
          (*handler)(static_cast<int>(info.ssi_signo));
        }
        return G_SOURCE_CONTINUE;
      },
      std::make_unique<Handler>(shared).release(), [](gpointer data) { std::unique_ptr<Handler>(static_cast<Handler*>(data)); });
}

void restore_end_signals() {
  // Dispositions go back to default before unblocking, so a signal still pending takes its default
  // action.
  for (const int number : kEndSignals) std::signal(number, SIG_DFL);
  const sigset_t set = end_signal_set();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace varu
