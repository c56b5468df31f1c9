#pragma once
// What command bodies reach of the host. Every member outlives the commands.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs.h"
#include "event_bus.h"
#include "manifest_types.h"
#include "process_runner.h"
#include "task_runtime.h"
#include "tray.h"
#include "window_host.h"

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
