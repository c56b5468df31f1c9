/*
 * Ends the process with a status, or by raising again the signal that asked it to end.
 */
#include "host/app/process_end.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace varu {

void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

void end_process(int status, int signal_number) {
  if (signal_number) {
    std::fflush(nullptr);
    // The default action is set first, so once unblocked the pending signal ends the process
    // instead of reaching the handler.
    std::signal(signal_number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    std::raise(signal_number);  // pending until unblocked just below
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
  end_process(status);
}

}  // namespace varu
