/*
 * Makes a desktop shortcut to the running executable in one of two ways: an XDG launcher written
 * as a .desktop entry, or a Windows .lnk made by running a PowerShell script. Both first ask the
 * executable source for the program path and pass its failure text through unchanged. The launcher
 * then installs any icon before writing. The Windows form picks a home folder from the environment
 * and reports a nonzero exit with the script's error output.
 */
#include "src/lib/desktop_shortcut.h"

#include "host/base/utf8_text.h"
#include "host/os/xdg_dirs.h"
#include "src/lib/desktop_entry.h"

namespace varu {
namespace {

// Refuses any name that could leave the desktop folder once ".desktop" is appended, such as "a/b"
// or "..".
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

XdgDesktopLauncher::XdgDesktopLauncher(ExecutablePathSource executable, EnvironmentLookup env,
                                       std::optional<LauncherIcon> icon)
    : executable_(std::move(executable)), env_(std::move(env)), icon_(std::move(icon)) {}

std::filesystem::path XdgDesktopLauncher::launcher_path(const std::string& name) const {
  return xdg_desktop_dir(env_) / (name + ".desktop");
}

std::optional<std::string> XdgDesktopLauncher::create(const std::string& name) {
  if (!is_plain_file_name(name))
    return "shortcut name is not a plain file name: " + quoted_for_display(name);
  const auto executable = executable_();
  if (const auto* failure = std::get_if<std::string>(&executable)) return *failure;
  const auto& program = std::get<std::filesystem::path>(executable);
  // An icon with no install function is still named in Icon= by icon_line; only an install that
  // answers a failure stops the write.
  if (icon_ && icon_->install) {
    if (auto failure = icon_->install()) return failure;
  }
  // The program path becomes a single quoted Exec argument, so a space or $ in it stays literal;
  // the launcher and any folder made for it get mode 0755.
  return write_desktop_entry(launcher_path(name),
                             desktop_application_entry(name, desktop_exec_argument(program.string()), icon_line(icon_)),
                             0755, 0755);
}

PowerShellShortcut::PowerShellShortcut(ProcessRunner& processes, ExecutablePathSource executable,
                                       EnvironmentLookup env)
    : processes_(processes), executable_(std::move(executable)), env_(std::move(env)) {}

std::optional<std::string> PowerShellShortcut::create(const std::string& name) {
  const auto executable = executable_();
  if (const auto* failure = std::get_if<std::string>(&executable)) return *failure;
  // The path is made valid UTF-8 before it is spliced into the script text.
  const std::string program = to_valid_utf8(std::get<std::filesystem::path>(executable).string());

  // USERPROFILE when usable; its own problems are never reported, only those
  // of the HOMEDRIVE fallback.
  std::string home;
  if (auto profile = env_("USERPROFILE"); profile && is_valid_utf8(*profile)) {
    home = *profile;
  } else {
    auto drive = env_("HOMEDRIVE");
    if (!drive) return "environment variable not found";
    if (!is_valid_utf8(*drive)) return "environment variable was not valid unicode: " + quoted_for_display(*drive);
    // With HOMEDRIVE set to "C:", the link lands at C:\Users\Default\Desktop\<name>.lnk.
    home = *drive + "\\Users\\Default";
  }
  const std::string link_path = home + "\\Desktop\\" + name + ".lnk";

  auto result = processes_.run("powershell", {"-NoProfile", "-Command", shortcut_script(link_path, program)});
  if (const auto* failure = std::get_if<std::string>(&result)) return *failure;
  const auto& finished = std::get<ProcessResult>(result);
  // The script's error output is made valid UTF-8 and follows the fixed prefix.
  if (finished.exit_code != 0) return kFailurePrefix + to_valid_utf8(finished.err);
  return std::nullopt;
}

std::string escape_single_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    // A single-quoted PowerShell string holds a quote as two quotes, so it's becomes it''s.
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string shortcut_script(std::string_view link_path, std::string_view target) {
  const std::string link = escape_single_quotes(link_path);
  const std::string program = escape_single_quotes(target);
  // The target goes in twice: as TargetPath, and with ",0" appended as IconLocation, so the
  // shortcut shows the program's first icon.
  return "$s=(New-Object -COM WScript.Shell).CreateShortcut('" + link + "');$s.TargetPath='" + program +
         "';$s.IconLocation='" + program + ",0';$s.Save()";
}

}  // namespace varu
