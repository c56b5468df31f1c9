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

// Takes every permission for others than the owner from the configuration and
// data folders and everything below them (the notes, the log, the web view's
// storage), without following symbolic links: an installation made under a
// looser umask is narrowed to 0700 folders and 0600 files. Answers how many
// entries could not be narrowed.
unsigned narrow_to_owner(const AppPaths& paths);

}  // namespace varu
