#pragma once
// The per-user autostart entry that starts the program with "--autostart"
// when the user signs in, and the test for such a launch.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/api/process_runner.h"
#include "host/os/environment.h"
#include "host/os/executable_path.h"
#include "src/lib/launcher_icon.h"

namespace varu {

inline constexpr const char* kAutostartFlag = "--autostart";

class AutostartEntry {
 public:
  virtual ~AutostartEntry() = default;
  // Writes (replacing what is there) or removes the entry. Both first look up
  // the executable path and fail with its failure text. Answers the failure
  // text, or nothing.
  virtual std::optional<std::string> set(bool enabled) = 0;
  // Whether the entry exists, whatever it starts; or the failure text.
  virtual std::variant<bool, std::string> exists() = 0;
};

// The XDG autostart entry $XDG_CONFIG_HOME/autostart/<identifier>.desktop.
// Removing an entry that is not there succeeds; any other failure to write
// or remove it is reported. With an icon, writing the entry first puts the
// icon into the user's theme and names it in Icon=; when that fails,
// nothing is written.
class XdgAutostartEntry final : public AutostartEntry {
 public:
  XdgAutostartEntry(std::string identifier, std::string product_name, ExecutablePathSource executable,
                    EnvironmentLookup env, std::optional<LauncherIcon> icon = std::nullopt);
  std::optional<std::string> set(bool enabled) override;
  std::variant<bool, std::string> exists() override;
  std::filesystem::path entry_path() const;

 private:
  std::string identifier_;
  std::string product_name_;
  ExecutablePathSource executable_;
  EnvironmentLookup env_;
  std::optional<LauncherIcon> icon_;
};

// The Windows form: the value "DivaVerir" under the current user's Run key,
// written, removed and queried by the reg tool. reg's own exit code does not
// make `set` fail, since a delete of a missing value ends with an error too.
class RunKeyAutostartEntry final : public AutostartEntry {
 public:
  static constexpr const char* kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  static constexpr const char* kValueName = "DivaVerir";

  RunKeyAutostartEntry(ProcessRunner& processes, ExecutablePathSource executable);
  std::optional<std::string> set(bool enabled) override;
  std::variant<bool, std::string> exists() override;

 private:
  ProcessRunner& processes_;
  ExecutablePathSource executable_;
};

// True when any argument, the program's own path included, is exactly "--autostart".
bool is_autostart_launch(const std::vector<std::string>& arguments);

}  // namespace varu
