#pragma once
// What command bodies reach of the host. Every member outlives the commands.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/api/dialogs.h"
#include "host/api/event_bus.h"
#include "host/api/manifest_types.h"
#include "host/api/process_runner.h"
#include "host/api/tray.h"
#include "host/api/window_host.h"
#include "host/runtime/task_runtime.h"

namespace varu {

struct AppContext {
  const ApplicationManifest* manifest = nullptr;
  WindowHost* windows = nullptr;
  EventBus* events = nullptr;
  Dialogs* dialogs = nullptr;
  ProcessRunner* processes = nullptr;
  TaskRuntime* tasks = nullptr;
  // The tray icon with this id, or null.
  std::function<TrayIcon*(std::string_view id)> tray_by_id;
  // Asks the event loop to end with this exit status; false when it cannot be delivered.
  std::function<bool(int status)> request_exit;
  // The process's command-line arguments, the program's own path first.
  std::function<std::vector<std::string>()> arguments;
};

}  // namespace varu
