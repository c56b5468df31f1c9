/*
 * Describes the launcher icon and defers installing it: launcher_icon captures the asset set and
 * identifier in a closure that decompresses the embedded PNG and installs it into the user's theme
 * under the XDG data home. icon_line names the identifier in Icon=.
 */
#include "src/lib/launcher_icon.h"

#include "host/assets/assets.h"
#include "host/os/user_icon_theme.h"
#include "host/os/xdg_dirs.h"
#include "src/lib/desktop_entry.h"

namespace varu {

std::optional<LauncherIcon> launcher_icon(const ApplicationManifest* manifest, EnvironmentLookup env) {
  if (!manifest || !manifest->assets.find(kLauncherIconAsset)) return std::nullopt;
  // The closure keeps its own AssetSet, not a pointer to the manifest.
  const AssetSet assets = manifest->assets;
  return LauncherIcon{manifest->identifier, [assets, name = manifest->identifier, env = std::move(env)]() -> std::optional<std::string> {
    const EmbeddedAsset* picture = assets.find(kLauncherIconAsset);
    auto png = picture ? brotli_decompress(picture->data, picture->size) : std::nullopt;
    if (!png) return "the program's icon is missing from the executable";
    return install_user_icon(xdg_data_home(env), name, *png);
  }};
}

std::string icon_line(const std::optional<LauncherIcon>& icon) {
  return icon ? "Icon=" + desktop_entry_string(icon->name) + "\n" : std::string();
}

}  // namespace varu
