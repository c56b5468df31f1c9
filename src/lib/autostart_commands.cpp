/*
 * Holds the command bodies for autostart and the desktop shortcut. Each call builds its entry or
 * launcher anew from the manifest's identifier and name, the process's executable path and
 * environment, and the launcher icon, so nothing is kept between calls. Only the XDG autostart
 * form is used here. Failures reach the page as rejections that carry the entry's text.
 */
#include "host/ipc/read_argument.h"
#include "host/os/environment.h"
#include "host/os/executable_path.h"
#include "src/lib/autostart.h"
#include "src/lib/commands.h"
#include "src/lib/desktop_shortcut.h"
#include "src/lib/launcher_icon.h"

namespace varu {
namespace {

XdgAutostartEntry autostart_entry(const AppContext& app) {
  return XdgAutostartEntry(app.manifest->identifier, app.manifest->name, executable_path, process_environment,
                           launcher_icon(app.manifest, process_environment));
}

}  // namespace

void set_autostart_command(AppContext& app, Invocation& invocation) {
  ArgumentReader args(invocation);
  const auto enabled = args.boolean("enabled");
  // The argument is checked before any file is touched, and enabled is dereferenced only once ok()
  // holds.
  if (!args.ok()) return invocation.responder.reject(args.error());
  if (auto failure = autostart_entry(app).set(*enabled)) return invocation.responder.reject(*failure);
  invocation.responder.resolve(nullptr);
}

void is_autostart_enabled_command(AppContext& app, Invocation& invocation) {
  auto exists = autostart_entry(app).exists();
  if (auto* failure = std::get_if<std::string>(&exists)) return invocation.responder.reject(*failure);
  // Resolves with a plain boolean, or rejects when lstat fails for any reason other than a missing
  // entry.
  invocation.responder.resolve(std::get<bool>(exists));
}

void is_autostart_launch_command(AppContext& app, Invocation& invocation) {
  // With no arguments source in the context, the launch counts as not an autostart.
  invocation.responder.resolve(app.arguments ? is_autostart_launch(app.arguments()) : false);
}

void create_desktop_shortcut_command(AppContext& app, Invocation& invocation) {
  ArgumentReader args(invocation);
  const auto name = args.string("shortcutName");
  if (!args.ok()) return invocation.responder.reject(args.error());
  XdgDesktopLauncher launcher(executable_path, process_environment, launcher_icon(app.manifest, process_environment));
  // A failure to create the launcher rejects with its text, and success resolves with null.
  if (auto failure = launcher.create(*name)) return invocation.responder.reject(*failure);
  invocation.responder.resolve(nullptr);
}

}  // namespace varu
