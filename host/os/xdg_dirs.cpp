/*
 * Resolves per-user folders through an environment lookup: HOME, then the XDG config and data
 * homes, each falling back to a folder under home when unset or relative. The desktop folder comes
 * from the XDG_DESKTOP_DIR lines of user-dirs.dirs in the config home, each read with
 * desktop_from_line.
 */
#include "host/os/xdg_dirs.h"

#include <glib.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace varu {
namespace {

std::string_view trim_left(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// One line of user-dirs.dirs, `XDG_DESKTOP_DIR="$HOME/Desktop"`: the value
// is double-quoted, either "$HOME" followed by a relative part or an absolute
// path, with backslash escapes. Anything else is ignored, as xdg-user-dirs does.
std::optional<std::filesystem::path> desktop_from_line(std::string_view line,
                                                       const std::filesystem::path& home) {
  constexpr std::string_view key = "XDG_DESKTOP_DIR";
  line = trim_left(line);
  if (!line.starts_with(key)) return std::nullopt;
  line = trim_left(line.substr(key.size()));
  if (!line.starts_with('=')) return std::nullopt;
  line = trim_left(line.substr(1));
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);

  bool relative_to_home = false;
  // "$HOME" counts only as a whole word: "$HOME/Desktop" and "$HOME" qualify, while "$HOMEX/a" is
  // neither this nor absolute and is ignored.
  if (line.starts_with("$HOME") && (line.size() == 5 || line[5] == '/' || line[5] == '"')) {
    relative_to_home = true;
    line.remove_prefix(5);
  } else if (!line.starts_with('/')) {
    return std::nullopt;
  }
  std::string value;
  // Copies up to the closing quote; a backslash makes the next character literal, so \" keeps a
  // quote, while a backslash at the very end stays itself.
  for (std::size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;
    value += line[i];
  }
  if (!relative_to_home) return std::filesystem::path(value);
  while (!value.empty() && value.front() == '/') value.erase(0, 1);
  return value.empty() ? home : home / value;
}

}  // namespace

std::filesystem::path home_dir(const EnvironmentLookup& env) {
  // An empty HOME counts as unset.
  if (auto home = env("HOME"); home && !home->empty()) return *home;
  return g_get_home_dir();
}

std::filesystem::path xdg_config_home(const EnvironmentLookup& env) {
  // The base directory rules treat a relative value as invalid.
  if (auto config = env("XDG_CONFIG_HOME"); config && config->starts_with('/')) return *config;
  return home_dir(env) / ".config";
}

std::filesystem::path xdg_data_home(const EnvironmentLookup& env) {
  if (auto data = env("XDG_DATA_HOME"); data && data->starts_with('/')) return *data;
  return home_dir(env) / ".local" / "share";
}

std::filesystem::path xdg_desktop_dir(const EnvironmentLookup& env) {
  const auto home = home_dir(env);
  // A missing file leaves the stream failed, so the loop never runs and ~/Desktop is answered.
  std::ifstream dirs(xdg_config_home(env) / "user-dirs.dirs");
  std::optional<std::filesystem::path> desktop;
  for (std::string line; std::getline(dirs, line);)
    if (auto found = desktop_from_line(line, home)) desktop = std::move(found);  // the last one wins
  return desktop.value_or(home / "Desktop");
}

}  // namespace varu
