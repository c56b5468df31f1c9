#pragma once
// The bodies of the native commands. Each reads its own arguments first and
// answers through the invocation's responder exactly once.
#include "host/api/app_context.h"
#include "host/api/invocation.h"

namespace varu {

// Note windows share a web process of their own, apart from the panel's: the
// panel stays quick to answer while many note pages load at once.
inline constexpr const char* kNoteProcessGroup = "notes";

void debug_log_command(AppContext& app, Invocation& invocation);

// Note windows
void create_note_window_command(AppContext& app, Invocation& invocation);
void update_note_window_command(AppContext& app, Invocation& invocation);
void hide_note_window_command(AppContext& app, Invocation& invocation);
void close_note_window_command(AppContext& app, Invocation& invocation);
void minimize_to_tray_command(AppContext& app, Invocation& invocation);

// Tray
void update_tray_menu_command(AppContext& app, Invocation& invocation);

// Autostart and desktop shortcut
void set_autostart_command(AppContext& app, Invocation& invocation);
void is_autostart_enabled_command(AppContext& app, Invocation& invocation);
void is_autostart_launch_command(AppContext& app, Invocation& invocation);
void create_desktop_shortcut_command(AppContext& app, Invocation& invocation);

// File transfer
void export_all_notes_command(AppContext& app, Invocation& invocation);
void export_note_to_file_command(AppContext& app, Invocation& invocation);
void import_notes_command(AppContext& app, Invocation& invocation);

}  // namespace varu
