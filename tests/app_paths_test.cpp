/*
 * Checks that resolve_app_paths appends the identifier to XDG_CONFIG_HOME and XDG_DATA_HOME. When
 * either variable is unset, empty or relative, it must fall back to HOME's .config or
 * .local/share. The logs and webview folders must sit below the data folder.
 */
#include "host/app_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace varu {
namespace {

// Sets one environment variable for the scope, restoring it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    // A null value unsets the variable, which is how the missing-value case is built.
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    // Puts back the old value, or removes the variable if it had none.
    if (saved_) setenv(name_, saved_->c_str(), 1); else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(AppPaths, XdgFoldersWithDefaultsForMissingOrRelativeValues) {
  struct Case {
    const char* config_home;
    const char* data_home;
    std::string_view config_dir, data_dir;
  };
  const Case cases[] = {
      {"/xdg/config", "/xdg/data", "/xdg/config/com.example.app", "/xdg/data/com.example.app"},
      {nullptr, nullptr, "/home/u/.config/com.example.app", "/home/u/.local/share/com.example.app"},
      {"", "", "/home/u/.config/com.example.app", "/home/u/.local/share/com.example.app"},
      {"relative/config", "./data", "/home/u/.config/com.example.app", "/home/u/.local/share/com.example.app"},
  };
  // HOME is fixed once so the fallbacks are predictable; the inner guards reset the XDG variables
  // after each case.
  ScopedEnv home("HOME", "/home/u");
  for (const Case& c : cases) {
    ScopedEnv config("XDG_CONFIG_HOME", c.config_home);
    ScopedEnv data("XDG_DATA_HOME", c.data_home);
    const AppPaths paths = resolve_app_paths("com.example.app");
    EXPECT_EQ(paths.config_dir, c.config_dir);
    EXPECT_EQ(paths.data_dir, c.data_dir);
    EXPECT_EQ(paths.log_dir, std::filesystem::path(c.data_dir) / "logs");
    EXPECT_EQ(paths.webview_dir, std::filesystem::path(c.data_dir) / "webview");
  }
}

}  // namespace
}  // namespace varu
