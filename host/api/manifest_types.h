/*
 * Plain read-only aggregates for the host's configuration: an ApplicationManifest holds its
 * identity strings, one WindowSettings per window, an optional tray and content security policy,
 * plugin settings as JSON, the window icon, package details, assets and the grant table. None of
 * the types has behaviour; each default is the member initialiser shown.
 */
#pragma once
// The read-only configuration the host is built from.
#include <optional>
#include <string>
#include <vector>

#include "host/api/tray.h"
#include "host/assets/assets.h"
#include "host/base/json.h"
#include "host/base/rgba_image.h"
#include "host/ipc/grants.h"

namespace varu {

struct WindowSettings {
  std::string label;
  bool create = true;
  std::string url;
  std::string title;
  double width = 800, height = 600;
  // std::optional tells an absent bound or position apart from an explicit zero.
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool skip_taskbar = false;
  bool visible = true, focus = true, focusable = true, resizable = true;
  bool maximizable = true, minimizable = true, closable = true;
  bool decorations = true, shadow = true, transparent = false;
  bool always_on_top = false, always_on_bottom = false;
  bool fullscreen = false, maximized = false;
  bool content_protected = false, visible_on_all_workspaces = false;
  bool drag_drop_enabled = true, zoom_hotkeys_enabled = false;
  bool use_https_scheme = false, incognito = false;
  bool javascript_disabled = false, browser_extensions_enabled = false;
};

struct SemVer {
  unsigned major = 0, minor = 0, patch = 0;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct ApplicationManifest {
  std::string identifier;
  std::string name;
  // This version is kept as text, separate from the numeric SemVer in package_info.
  std::string version;
  std::vector<WindowSettings> windows;
  std::optional<TraySettings> tray_icon;
  std::optional<std::string> content_security_policy;
  // Starts as an empty JSON object, not null.
  Json plugins = Json::object();
  RgbaImage window_icon;
  PackageInfo package_info;
  AssetSet assets;
  GrantTable grants;
};

}  // namespace varu
