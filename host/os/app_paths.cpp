/*
 * Resolves the per-user configuration and data folders from the XDG variables, falling back below
 * the home folder, and narrows both trees to the owner. narrow_tree applies narrow_entry to the
 * root and each entry below it, counting failures instead of stopping.
 */
#include "host/os/app_paths.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace varu {

namespace {

// Relative values in the XDG variables are invalid and ignored.
std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // Only an absolute value counts; an unset, empty or relative value gives an empty path, which
  // callers treat as absent.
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

// Narrows one entry; false when it could not be looked at or changed.
bool narrow_entry(const std::filesystem::path& entry) {
  struct stat info {};
  // An entry removed between listing and lstat is no failure.
  if (::lstat(entry.c_str(), &info) != 0) return errno == ENOENT;  // gone meanwhile
  if (S_ISLNK(info.st_mode)) return true;                           // a link's own mode means nothing
  const mode_t mode = info.st_mode & 07777;
  if ((mode & 077) == 0) return true;
  // Clears the group and other bits plus setuid, setgid and sticky: 0755 becomes 0700, 0664
  // becomes 0600.
  return ::chmod(entry.c_str(), mode & ~static_cast<mode_t>(07077)) == 0;
}

unsigned narrow_tree(const std::filesystem::path& root) {
  unsigned failed = 0;
  std::error_code ec;
  // A missing root counts as no failure and is not walked.
  if (!std::filesystem::exists(std::filesystem::symlink_status(root, ec))) return 0;
  if (!narrow_entry(root)) ++failed;
  std::filesystem::recursive_directory_iterator it(root, std::filesystem::directory_options::skip_permission_denied,
                                                   ec);
  if (ec) return failed + 1;
  for (const std::filesystem::recursive_directory_iterator end; it != end; it.increment(ec)) {
    // An error while advancing ends the walk and counts as one failure.
    if (ec) {
      ++failed;
      break;
    }
    if (!narrow_entry(it->path())) ++failed;
  }
  return failed;
}

}  // namespace

unsigned narrow_to_owner(const AppPaths& paths) {
  unsigned failed = narrow_tree(paths.config_dir);
  // Equal folders are narrowed once, so their failures are not counted twice.
  if (paths.data_dir != paths.config_dir) failed += narrow_tree(paths.data_dir);
  return failed;
}

AppPaths resolve_app_paths(const std::string& identifier) {
  AppPaths paths;
  paths.config_dir = xdg_dir("XDG_CONFIG_HOME", ".config") / identifier;
  paths.data_dir = xdg_dir("XDG_DATA_HOME", ".local/share") / identifier;
  paths.log_dir = paths.data_dir / "logs";
  paths.webview_dir = paths.data_dir / "webview";
  return paths;
}

}  // namespace varu
