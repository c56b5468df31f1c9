#pragma once
// The application's tray icon: a StatusNotifierItem while a StatusNotifierWatcher
// on the session bus has accepted it, an XEmbed status icon whenever none has
// (no session bus, no watcher, or the watcher went away).
#include <memory>
#include <string>

#include "host/api/tray.h"

namespace varu {

// Call on the event-loop thread, and destroy the icon there. `default_id` is
// the id when the settings give none.
std::unique_ptr<TrayIcon> create_tray_icon(const TraySettings& settings, const std::string& default_id);

}  // namespace varu
