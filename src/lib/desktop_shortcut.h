#pragma once
// A shortcut on the user's desktop that starts the running executable.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/api/process_runner.h"
#include "host/os/environment.h"
#include "host/os/executable_path.h"
#include "src/lib/launcher_icon.h"

namespace varu {

class DesktopShortcut {
 public:
  virtual ~DesktopShortcut() = default;
  // Creates or replaces the shortcut called `name`. Answers the failure text, or nothing.
  virtual std::optional<std::string> create(const std::string& name) = 0;
};

// A launcher <name>.desktop, marked executable, in the XDG desktop folder. A
// name that is not a plain file name (empty, ".", "..", holding "/" or NUL)
// is refused, so the launcher can never land outside that folder. With an
// icon, the icon is put into the user's theme first and named in Icon=; when
// that fails, nothing is written.
class XdgDesktopLauncher final : public DesktopShortcut {
 public:
  XdgDesktopLauncher(ExecutablePathSource executable, EnvironmentLookup env,
                     std::optional<LauncherIcon> icon = std::nullopt);
  std::optional<std::string> create(const std::string& name) override;
  std::filesystem::path launcher_path(const std::string& name) const;

 private:
  ExecutablePathSource executable_;
  EnvironmentLookup env_;
  std::optional<LauncherIcon> icon_;
};

// The Windows form: <home>\Desktop\<name>.lnk, made by a PowerShell script
// through the WScript.Shell COM object.
class PowerShellShortcut final : public DesktopShortcut {
 public:
  static constexpr const char* kFailurePrefix = "创建快捷方式失败: ";

  PowerShellShortcut(ProcessRunner& processes, ExecutablePathSource executable, EnvironmentLookup env);
  std::optional<std::string> create(const std::string& name) override;

 private:
  ProcessRunner& processes_;
  ExecutablePathSource executable_;
  EnvironmentLookup env_;
};

// Doubles every single quote, for use inside a single-quoted PowerShell string.
std::string escape_single_quotes(std::string_view text);

// The script that makes the shortcut at `link_path` to `target` with the target's first icon.
std::string shortcut_script(std::string_view link_path, std::string_view target);

}  // namespace varu
