#pragma once
// The program's icon for its launchers (the desktop shortcut and the
// autostart entry): the embedded picture, put into the user's icon theme
// under the application identifier, which the launcher names in Icon=.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/api/manifest_types.h"
#include "host/os/environment.h"

namespace varu {

inline constexpr std::string_view kLauncherIconAsset = "/image/icon-source.png";

struct LauncherIcon {
  std::string name;  // the icon's name, written after Icon=
  // Puts the icon into the theme; answers the failure text, or nothing.
  std::function<std::optional<std::string>()> install;
};

// The icon of the manifest's identifier from its embedded picture; nothing
// when there is no manifest or it holds no such picture.
std::optional<LauncherIcon> launcher_icon(const ApplicationManifest* manifest, EnvironmentLookup env);

// The Icon= line of a launcher with this icon, or nothing without one.
std::string icon_line(const std::optional<LauncherIcon>& icon);

}  // namespace varu
