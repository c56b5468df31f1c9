#include "host/app_paths.h"

#include <glib.h>

#include <cstdlib>

namespace varu {

namespace {

// Relative values in the XDG variables are invalid and ignored.
std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value && value[0] == '/') return value;
  return {};
}

std::filesystem::path home_dir() {
  if (auto home = absolute_env("HOME"); !home.empty()) return home;
  return g_get_home_dir();  // falls back to the password database
}

std::filesystem::path xdg_dir(const char* variable, const char* default_below_home) {
  if (auto dir = absolute_env(variable); !dir.empty()) return dir;
  return home_dir() / default_below_home;
}

}  // namespace

AppPaths resolve_app_paths(const std::string& identifier) {
  AppPaths paths;
  paths.config_dir = xdg_dir("XDG_CONFIG_HOME", ".config") / identifier;
  paths.data_dir = xdg_dir("XDG_DATA_HOME", ".local/share") / identifier;
  paths.log_dir = paths.data_dir / "logs";
  paths.webview_dir = paths.data_dir / "webview";
  return paths;
}

}  // namespace varu
