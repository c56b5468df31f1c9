/*
 * Keeps a per-user autostart entry in one of two forms behind one interface. One form is an XDG
 * .desktop file under the config home. The other is a Windows Run-key value changed by running the
 * reg tool as a child process. Both set methods look up the executable first and stop with its
 * failure text, and the XDG form may install an icon before it writes. is_autostart_launch looks
 * on the command line for the flag that both forms append.
 */
#include "src/lib/autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/base/os_error.h"
#include "host/base/utf8_text.h"
#include "host/os/xdg_dirs.h"
#include "src/lib/desktop_entry.h"

namespace varu {

XdgAutostartEntry::XdgAutostartEntry(std::string identifier, std::string product_name,
                                     ExecutablePathSource executable, EnvironmentLookup env,
                                     std::optional<LauncherIcon> icon)
    : identifier_(std::move(identifier)),
      product_name_(std::move(product_name)),
      executable_(std::move(executable)),
      env_(std::move(env)),
      icon_(std::move(icon)) {}

std::filesystem::path XdgAutostartEntry::entry_path() const {
  // The config home is resolved through the env lookup stored at construction, not read straight
  // from the process.
  return xdg_config_home(env_) / "autostart" / (identifier_ + ".desktop");
}

std::optional<std::string> XdgAutostartEntry::set(bool enabled) {
  const auto executable = executable_();
  // The executable is looked up even when the entry is being removed, so a failed lookup makes
  // removal fail too.
  if (const auto* failure = std::get_if<std::string>(&executable)) return *failure;
  const auto path = entry_path();

  if (!enabled) {
    // ENOENT and ENOTDIR mean the entry, or a directory on its path, is missing, and removal then
    // counts as done.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) return os_error_text(errno);
    return std::nullopt;
  }
  const auto& program = std::get<std::filesystem::path>(executable);
  // The icon is installed before the entry is written, and an install failure returns early, so no
  // written entry names an icon that failed to install.
  if (icon_ && icon_->install) {
    if (auto failure = icon_->install()) return failure;
  }
  const std::string exec = desktop_exec_argument(program.string()) + " " + kAutostartFlag;
  return write_desktop_entry(
      path, desktop_application_entry(product_name_, exec, icon_line(icon_) + "X-GNOME-Autostart-enabled=true\n"),
      0644, 0700);
}

std::variant<bool, std::string> XdgAutostartEntry::exists() {
  struct stat info {};
  // lstat is used rather than stat, so a symlink counts as an existing entry even when its target
  // is gone.
  if (::lstat(entry_path().c_str(), &info) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return os_error_text(errno);
}

RunKeyAutostartEntry::RunKeyAutostartEntry(ProcessRunner& processes, ExecutablePathSource executable)
    : processes_(processes), executable_(std::move(executable)) {}

std::optional<std::string> RunKeyAutostartEntry::set(bool enabled) {
  const auto executable = executable_();
  if (const auto* failure = std::get_if<std::string>(&executable)) return *failure;

  std::vector<std::string> args;
  if (enabled) {
    // The path is made valid UTF-8 and then quoted, so a path with spaces stays one program name
    // when the value is run.
    const std::string program = to_valid_utf8(std::get<std::filesystem::path>(executable).string());
    const std::string data = "\"" + program + "\" " + kAutostartFlag;
    // /f makes reg overwrite an existing value without asking.
    args = {"add", kRunKey, "/v", kValueName, "/t", "REG_SZ", "/d", data, "/f"};
  } else {
    args = {"delete", kRunKey, "/v", kValueName, "/f"};
  }
  auto result = processes_.run("reg", args);
  if (const auto* failure = std::get_if<std::string>(&result)) return *failure;
  return std::nullopt;
}

std::variant<bool, std::string> RunKeyAutostartEntry::exists() {
  auto result = processes_.run("reg", {"query", kRunKey, "/v", kValueName});
  if (const auto* failure = std::get_if<std::string>(&result)) return *failure;
  // reg query ends with 0 only when the value is found, so a nonzero exit means the entry is
  // absent rather than a failure.
  return std::get<ProcessResult>(result).exit_code == 0;
}

bool is_autostart_launch(const std::vector<std::string>& arguments) {
  return std::ranges::find(arguments, std::string_view(kAutostartFlag)) != arguments.end();
}

}  // namespace varu
