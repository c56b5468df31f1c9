#pragma once
// Per-user folders named after the application identifier (XDG base directories).
#include <filesystem>
#include <string>

namespace varu {

struct AppPaths {
  std::filesystem::path config_dir;    // $XDG_CONFIG_HOME/<identifier>, holds the database
  std::filesystem::path data_dir;      // $XDG_DATA_HOME/<identifier>
  std::filesystem::path log_dir;       // <data_dir>/logs
  std::filesystem::path webview_dir;   // <data_dir>/webview
};

AppPaths resolve_app_paths(const std::string& identifier);

}  // namespace varu
