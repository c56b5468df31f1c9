#pragma once
// Brings a window to the front for a later start that handed over.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace varu {

// Shown, unminimised and focused, with the keyboard focus in `view` (may be
// null). The later start's launch feedback, if it had any, ends here.
void present_window(GtkWindow* window, WebKitWebView* view, const std::string& startup_id);

// Ends the launch feedback of a later start that shows no window.
void end_launch_feedback(const std::string& startup_id);

}  // namespace varu
