#pragma once
// The "plugin:window|..." operations pages may invoke on their own or another window.
#include <string_view>

#include "host/ipc/command_router.h"
#include "host/window/gtk_window_host.h"

namespace varu {

// Runs on the event-loop thread. The window is the `label` argument when
// given, else the caller's own.
void handle_window_operation(GtkWindowHost& windows, std::string_view operation, const Json& args, const Caller& caller,
                             Responder responder);

}  // namespace varu
