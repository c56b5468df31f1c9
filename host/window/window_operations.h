#pragma once
// The "plugin:window|..." operations pages may invoke on their own or another window.
#include <string_view>

#include "host/ipc/operations.h"
#include "host/window/gtk_window_host.h"

namespace varu {

// Run on the event-loop thread. The window is the `label` argument when
// given, else the caller's own.
void register_window_operations(Operations& operations, GtkWindowHost& windows);

}  // namespace varu
