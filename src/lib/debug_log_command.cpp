#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

#include <pthread.h>
#include <unistd.h>

#include "host/ipc/read_argument.h"
#include "src/lib/commands.h"

namespace varu {
namespace {

// Keeps SIGPIPE from ending the process while the calling thread writes to a
// pipe whose reader has gone; a signal raised meanwhile is consumed.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&pipe_set_);
    sigaddset(&pipe_set_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_set_, &previous_);
  }
  ~SigpipeGuard() {
    if (!was_pending_) {
      const timespec no_wait{0, 0};
      while (sigtimedwait(&pipe_set_, nullptr, &no_wait) == -1 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

 private:
  sigset_t pipe_set_{};
  sigset_t previous_{};
  bool was_pending_ = false;
};

// The whole line goes out in one write call (continued only if the system
// takes part of it), so lines from different threads do not interleave.
void write_line_to_stderr(const std::string& line) {
  SigpipeGuard guard;
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // no standard error, or it cannot take the line: dropped
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void debug_log_command(AppContext&, Invocation& invocation) {
  ArgumentReader args(invocation);
  auto message = args.string("message");
  if (!args.ok()) return invocation.responder.reject(args.error());
  write_line_to_stderr("[JS DEBUG] " + *message + "\n");
  invocation.responder.resolve(nullptr);
}

}  // namespace varu
