#pragma once
// The table of operations pages call as "plugin:<name>|<operation>": which
// host piece answers each plugin.
#include <functional>

#include "host/api/dialogs.h"
#include "host/api/manifest_types.h"
#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/ipc/command_router.h"
#include "host/ipc/page_event_bus.h"
#include "host/sql/sql_bridge.h"
#include "host/window/gtk_window_host.h"

namespace varu {

// Each outlives the router.
struct PageOperationTargets {
  SqlBridge* sql = nullptr;
  PageEventBus* events = nullptr;
  GtkWindowHost* windows = nullptr;
  Dialogs* dialogs = nullptr;
  const ApplicationManifest* manifest = nullptr;
  // "plugin:app|set_crash_message": keeps the text shown when the pages cannot be brought back.
  std::function<void(const Json& args, Responder responder)> set_crash_message;
};

void route_page_operations(CommandRouter& router, PageOperationTargets targets);

}  // namespace varu
