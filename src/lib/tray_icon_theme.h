#pragma once
// The tray icon's name in the user's icon theme, beside its picture: a tray
// that draws icons at its own size and scale looks the name up and draws it
// sharp, where the one small picture would be scaled.
#include <functional>
#include <optional>
#include <string>

#include "host/api/manifest_types.h"
#include "host/api/tray.h"
#include "host/os/environment.h"
#include "host/runtime/task_runtime.h"

namespace varu {

// An icon the theme does not hold whole yet: putting it there takes a few
// tenths of a second, which start-up does not wait for.
struct PendingTrayIconName {
  std::string name;
  std::string theme_path;
  std::function<std::optional<std::string>()> install;  // answers the failure text, or nothing
};

// Names the program's icon in the manifest's tray icon, with the theme's
// folder, when the user's icon theme holds every size of it (a look at the
// files); answers what is left to do when it does not.
std::optional<PendingTrayIconName> name_tray_icon(ApplicationManifest& manifest, const EnvironmentLookup& env);

// Puts the icon into the theme on a worker, then names it on the tray that
// `tray` finds then, on the event-loop thread. Should it fail, the tray
// keeps offering its picture alone.
void finish_tray_icon_name(PendingTrayIconName pending, TaskRuntime& tasks, std::function<TrayIcon*()> tray);

}  // namespace varu
