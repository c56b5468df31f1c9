#include "host/app/start_failure.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "host/app/display_start.h"
#include "host/app/end_signals.h"
#include "host/app/process_end.h"
#include "host/dialog/error_dialog.h"

namespace varu {

void fail_start(const StartFailureDisplay& display, const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  // While the message waits, the session's end still ends the process.
  restore_end_signals();
  if (display.display) {
    // Nothing of the half-built program stays on screen beside the message.
    if (display.clear_screen) display.clear_screen();
    if (!gdk_display_get_default()) allow_display_backends();
    run_error_dialog(display.title, message);
  }
  end_process(kStartFailureStatus);
}

}  // namespace varu
