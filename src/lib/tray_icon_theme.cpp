#include "src/lib/tray_icon_theme.h"

#include <cstdio>
#include <system_error>

#include "host/os/user_icon_theme.h"
#include "host/os/xdg_dirs.h"
#include "src/lib/launcher_icon.h"

namespace varu {

void name_tray_icon(ApplicationManifest& manifest, const EnvironmentLookup& env) {
  if (!manifest.tray_icon) return;
  const auto icon = launcher_icon(&manifest, env);
  if (!icon) return;
  const auto data_home = xdg_data_home(env);
  bool complete = true;
  for (const int size : kUserIconSizes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(user_icon_path(data_home, icon->name, size), error)) complete = false;
  }
  if (!complete) {
    if (const auto failure = icon->install()) {
      std::fprintf(stderr, "the tray icon is offered as a picture only: %s\n", failure->c_str());
      return;
    }
  }
  manifest.tray_icon->icon_name = icon->name;
  manifest.tray_icon->icon_theme_path = (data_home / "icons").string();
}

}  // namespace varu
