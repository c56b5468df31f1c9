/*
 * Process-wide start-up settings for signals, new-file permissions and WebKit.
 */
#include "host/app/process_policy.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

namespace varu {

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

// Setting 0 returns the old mask, which is set again with the group and other bits added.
void keep_new_files_private() { ::umask(::umask(0) | 077); }

void set_web_environment() {
  setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
  setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
}

}  // namespace varu
