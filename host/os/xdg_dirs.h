#pragma once
// The per-user folders the XDG base directory and user directory rules name.
#include <filesystem>

#include "host/os/environment.h"

namespace varu {

// $HOME, or the password database's home folder when HOME is not set.
std::filesystem::path home_dir(const EnvironmentLookup& env);

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::filesystem::path xdg_config_home(const EnvironmentLookup& env);

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::filesystem::path xdg_data_home(const EnvironmentLookup& env);

// XDG_DESKTOP_DIR from <config home>/user-dirs.dirs, else ~/Desktop.
std::filesystem::path xdg_desktop_dir(const EnvironmentLookup& env);

}  // namespace varu
