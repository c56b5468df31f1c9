#pragma once
// The operations pages call as "plugin:<plugin>|<operation>": each host room
// adds its own to the router's table.
#include <filesystem>

#include "host/api/dialogs.h"
#include "host/api/manifest_types.h"
#include "host/ipc/operations.h"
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
  std::filesystem::path unsaved_writes_file;  // see host/os/unsaved_writes.h
};

// "plugin:app|unsaved_writes" -> {entries: [...]} (the pages' values, oldest
// first; none without a file), or the reason the file cannot be read (it is
// left as it is); "plugin:app|forget_unsaved_writes" {count} drops the first
// `count` of them once a page has written them.
void register_unsaved_writes_operations(Operations& operations, std::filesystem::path file);

// "plugin:app|version", "name", "identifier" and "varu_version": the manifest's.
void register_app_information_operations(Operations& operations, const ApplicationManifest& manifest);

// The operations of every host room: sql, event, window, dialog and app.
void register_page_operations(Operations& operations, const PageOperationTargets& targets);

}  // namespace varu
