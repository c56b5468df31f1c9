/*
 * Decides at start-up whether the tray icon can be named from the user's icon theme. When every
 * size is already installed, the name and theme folder go straight into the manifest. Otherwise
 * the install step is handed back, run on a worker, and its result applied to the tray on the main
 * thread.
 */
#include "src/lib/tray_icon_theme.h"

#include <cstdio>
#include <memory>
#include <system_error>

#include "host/os/user_icon_theme.h"
#include "host/os/xdg_dirs.h"
#include "host/runtime/main_loop.h"
#include "src/lib/launcher_icon.h"

namespace varu {

std::optional<PendingTrayIconName> name_tray_icon(ApplicationManifest& manifest, const EnvironmentLookup& env) {
  if (!manifest.tray_icon) return std::nullopt;
  auto icon = launcher_icon(&manifest, env);
  if (!icon) return std::nullopt;
  const auto data_home = xdg_data_home(env);
  const std::string theme_path = (data_home / "icons").string();
  for (const int size : kUserIconSizes) {
    std::error_code error;
    // The first size that is missing, or whose check fails, defers the naming, and the manifest
    // keeps its picture alone.
    if (!std::filesystem::is_regular_file(user_icon_path(data_home, icon->name, size), error))
      return PendingTrayIconName{icon->name, theme_path, std::move(icon->install)};
  }
  manifest.tray_icon->icon_name = icon->name;
  manifest.tray_icon->icon_theme_path = theme_path;
  return std::nullopt;
}

void finish_tray_icon_name(PendingTrayIconName pending, TaskRuntime& tasks, std::function<TrayIcon*()> tray) {
  // The state is shared so that both the worker task and the later main-thread task can still hold
  // it after this call returns.
  auto shared = std::make_shared<PendingTrayIconName>(std::move(pending));
  tasks.spawn([shared, tray = std::move(tray)] {
    if (const auto failure = shared->install()) {
      std::fprintf(stderr, "the tray icon is offered as a picture only: %s\n", failure->c_str());
      return;
    }
    post_to_main([shared, tray] {
      if (TrayIcon* icon = tray()) icon->set_icon_name(shared->name, shared->theme_path);
    });
  });
}

}  // namespace varu
