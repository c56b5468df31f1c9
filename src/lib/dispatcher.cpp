#include "src/lib/dispatcher.h"

#include <array>
#include <exception>
#include <memory>
#include <string_view>

#include "src/lib/commands.h"

namespace varu {
namespace {

using CommandBody = void (*)(AppContext&, Invocation&);

struct CommandEntry {
  std::string_view name;
  CommandBody body;
  bool runs_at_once;  // on the calling (event-loop) thread, not as a task
};

constexpr std::array<CommandEntry, 14> kCommands{{
    {"debug_log", debug_log_command, true},
    {"import_notes", import_notes_command, false},
    {"set_autostart", set_autostart_command, false},
    {"hide_note_window", hide_note_window_command, false},
    {"export_all_notes", export_all_notes_command, false},
    {"minimize_to_tray", minimize_to_tray_command, false},
    {"update_tray_menu", update_tray_menu_command, false},
    {"close_note_window", close_note_window_command, false},
    {"create_note_window", create_note_window_command, false},
    {"update_note_window", update_note_window_command, false},
    {"export_note_to_file", export_note_to_file_command, false},
    {"is_autostart_launch", is_autostart_launch_command, true},
    {"is_autostart_enabled", is_autostart_enabled_command, false},
    {"create_desktop_shortcut", create_desktop_shortcut_command, true},
}};

constexpr std::size_t kShortestName = 9;
constexpr std::size_t kLongestName = 23;

const CommandEntry* find_command(std::string_view name) {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  for (const auto& entry : kCommands)
    if (entry.name.size() == name.size() && entry.name == name) return &entry;
  return nullptr;
}

// A body that throws still answers, with the exception's text, and never
// takes the event loop or a worker thread down with it.
void run_body(const CommandEntry& entry, AppContext& app, Invocation& invocation) {
  try {
    entry.body(app, invocation);
  } catch (const std::exception& e) {
    invocation.responder.reject(e.what());
  } catch (...) {
    invocation.responder.reject("the command failed");
  }
}

}  // namespace

bool dispatch_command(AppContext& app, Invocation&& invocation) {
  const CommandEntry* entry = find_command(invocation.name);
  if (!entry) return false;
  if (entry->runs_at_once) {
    run_body(*entry, app, invocation);
    return true;
  }
  // The task owns the invocation (and so its responder) until it has answered;
  // std::function needs a copyable callable, hence the shared owner.
  auto owned = std::make_shared<Invocation>(std::move(invocation));
  app.tasks->spawn([&app, entry, owned] { run_body(*entry, app, *owned); });
  return true;
}

}  // namespace varu
