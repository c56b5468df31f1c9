/*
 * Builds the table of operation keys that pages may invoke. Each key in the shared list is granted
 * to the main window and to windows whose labels match note-*. The five keys in the panel-only
 * list go to main alone. Every grant sets local, so the keys are granted only to pages of the
 * local origin. The two lists are plain constant arrays, and this function turns them into a fresh
 * GrantTable on each call.
 */
#include "manifest/grant_table.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace varu {

namespace {

// Grouped by bridge, then by operation name.
constexpr std::array<std::string_view, 110> kGrantedKeys = {
    // window
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|close",
    "plugin:window|create",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|hide",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|set_always_on_top",
    "plugin:window|set_decorations",
    "plugin:window|set_focus",
    "plugin:window|set_position",
    "plugin:window|set_size",
    "plugin:window|set_title",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
    // webview
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // event
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // app information; varu_version is the host's own version query
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:app|varu_version",
    // path
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    // image
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    // resources
    "plugin:resources|close",
    // menu
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    // tray
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    // dialog
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    // sql
    "plugin:sql|close",
    "plugin:sql|execute",
    "plugin:sql|load",
    "plugin:sql|select",
};

// The panel's own: its OK/Cancel questions, the toolkit's light or dark
// look (drop-down lists, dialogs) following the panel's mode, the text of
// the message shown when the pages cannot be brought back, and the writes
// the last run could not make, which the panel makes at start.
constexpr std::array<std::string_view, 5> kPanelOnlyKeys = {
    "plugin:app|forget_unsaved_writes",
    "plugin:app|set_app_theme",
    "plugin:app|set_crash_message",
    "plugin:app|unsaved_writes",
    "plugin:dialog|confirm",
};

}  // namespace

// The shared keys are granted first and the panel-only keys after them. Each call starts from an
// empty table.
GrantTable build_grant_table() {
  GrantTable table;
  // grant_to takes the label list by value and moves it into the grant, so every key gets its own
  // copy of the brace list passed below.
  const auto grant_to = [&table](std::string_view key, std::vector<std::string> windows) {
    CommandGrant grant;
    // local limits the grant to pages whose address is of the local origin. Pages from any other
    // origin get none of these keys.
    grant.local = true;
    grant.windows = std::move(windows);
    // Whether granting a key twice replaces or merges is up to GrantTable. No key appears in both
    // lists, and none repeats within a list, so here each key is granted exactly once.
    table.grant(std::string(key), std::move(grant));
  };
  // Each array's declared size must equal its count of keys, now 110 and 5. std::array pads a
  // short initializer with empty views, and this loop would grant those like any other key.
  for (std::string_view key : kGrantedKeys) grant_to(key, {"main", "note-*"});
  // The panel-only keys name main alone, so note windows cannot invoke the confirm dialog, the
  // theme, the crash message or the unsaved-write operations.
  for (std::string_view key : kPanelOnlyKeys) grant_to(key, {"main"});
  // The table is returned by value and becomes the manifest's grants.
  return table;
}

}  // namespace varu
