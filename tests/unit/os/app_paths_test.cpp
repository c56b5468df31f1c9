/*
 * Checks two things. First, resolve_app_paths takes the config and data folders from
 * XDG_CONFIG_HOME and XDG_DATA_HOME when they are absolute, falls back under HOME otherwise, and
 * puts the log and webview folders under the data folder. Second, narrow_to_owner clears group and
 * other permission bits on the app's folders and everything in them, while leaving the target of a
 * symbolic link untouched and accepting a data folder that does not exist. ScopedEnv gives each
 * case its own environment and restores it afterwards.
 */
#include "host/os/app_paths.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace varu {
namespace {

// Sets one environment variable for the scope, restoring it afterwards.
class ScopedEnv {
 public:
  // The old value is saved before the change, and a null value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    // Restores the saved value, or unsets the variable if it had none.
    if (saved_) setenv(name_, saved_->c_str(), 1); else unsetenv(name_);
  }
  // Copying is deleted so that the restore runs only once.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(AppPaths, XdgFoldersWithDefaultsForMissingOrRelativeValues) {
  struct Case {
    const char* config_home;
    const char* data_home;
    std::string_view config_dir, data_dir;
  };
  // Set, unset, empty and relative values. Each of the last three falls back to HOME/.config and
  // HOME/.local/share.
  const Case cases[] = {
      {"/xdg/config", "/xdg/data", "/xdg/config/com.example.app", "/xdg/data/com.example.app"},
      {nullptr, nullptr, "/home/u/.config/com.example.app", "/home/u/.local/share/com.example.app"},
      {"", "", "/home/u/.config/com.example.app", "/home/u/.local/share/com.example.app"},
      {"relative/config", "./data", "/home/u/.config/com.example.app", "/home/u/.local/share/com.example.app"},
  };
  ScopedEnv home("HOME", "/home/u");
  for (const Case& c : cases) {
    // Declared inside the loop, so each case restores both variables before the next case sets
    // them.
    ScopedEnv config("XDG_CONFIG_HOME", c.config_home);
    ScopedEnv data("XDG_DATA_HOME", c.data_home);
    const AppPaths paths = resolve_app_paths("com.example.app");
    EXPECT_EQ(paths.config_dir, c.config_dir);
    EXPECT_EQ(paths.data_dir, c.data_dir);
    EXPECT_EQ(paths.log_dir, std::filesystem::path(c.data_dir) / "logs");
    EXPECT_EQ(paths.webview_dir, std::filesystem::path(c.data_dir) / "webview");
  }
}

// lstat reports the link itself rather than its target. The 07777 mask keeps the permission and
// special bits, and a failed lstat leaves the zeroed struct, giving 0.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// An installation made under umask 022, with a link out of it: everything of
// its own becomes the owner's alone, and what a link points at is left alone.
TEST(AppPaths, NarrowToOwnerTakesEveryPermissionForOthersWithoutFollowingLinks) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "varu-paths-XXXXXX").string();
  // mkdtemp fills in the XXXXXX of the buffer in place, so data() must be writable.
  ASSERT_TRUE(mkdtemp(pattern.data()));
  const fs::path root = pattern;
  AppPaths paths;
  paths.config_dir = root / "config" / "app";
  paths.data_dir = root / "data" / "app";
  const fs::path outside = root / "outside.txt";
  // Each entry lists its mode before and after. For example, 0775 becomes 0700 and 0604 becomes
  // 0600, because only the owner's bits survive.
  const struct {
    fs::path path;
    unsigned before, after;
  } entries[] = {
      {paths.config_dir, 0755, 0700},
      {paths.config_dir / "notes.db", 0644, 0600},
      {paths.config_dir / "notes.db-wal", 0666, 0600},
      {paths.data_dir, 0775, 0700},
      {paths.data_dir / "logs", 0755, 0700},
      {paths.data_dir / "logs" / "app.log", 0644, 0600},
      {paths.data_dir / "webview" , 0755, 0700},
      {paths.data_dir / "webview" / "localstorage", 0711, 0700},
      {paths.data_dir / "webview" / "localstorage" / "origin.sqlite3", 0604, 0600},
      {paths.data_dir / "webview" / "tool", 0755, 0700},  // an executable file keeps its owner's bits
      {paths.config_dir / "already", 0600, 0600},
  };
  for (const auto& e : entries) {
    // Entries with these names are folders, created with their parents. Every folder comes before
    // the files listed inside it.
    if (e.path.filename() == "app" || e.path.filename() == "logs" || e.path.filename() == "webview" ||
        e.path.filename() == "localstorage")
      fs::create_directories(e.path);
    else
      std::ofstream(e.path) << "x";
  }
  std::ofstream(outside) << "x";
  chmod(outside.c_str(), 0644);
  fs::create_symlink(outside, paths.data_dir / "webview" / "link");
  // Modes are set after everything is created, so the umask has no effect on them.
  for (const auto& e : entries) chmod(e.path.c_str(), e.before);

  EXPECT_EQ(narrow_to_owner(paths), 0u);
  for (const auto& e : entries) EXPECT_EQ(mode_of(e.path), e.after) << e.path;
  // The outside file is reached only through the link, and it keeps 0644 because the link is not
  // followed.
  EXPECT_EQ(mode_of(outside), 0644u);
  // A missing data folder is nothing to narrow.
  paths.data_dir = root / "missing";
  // A missing data folder still gives zero, the same result as the full run.
  EXPECT_EQ(narrow_to_owner(paths), 0u);
  fs::remove_all(root);
}

}  // namespace
}  // namespace varu
