#pragma once
// Brings back the pages whose web process ended unexpectedly.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "host/ipc/page_event_bus.h"
#include "host/window/gtk_window_host.h"

namespace varu {

// Loads each page of `ended` afresh (they read what they show from their
// sources again); their subscriptions to events went with them, the new
// pages make their own. `reason` says how the process ended, for the log.
void load_pages_again(GtkWindowHost& windows, PageEventBus& events, const std::string& reason,
                      const std::vector<WebKitWebView*>& ended);

}  // namespace varu
