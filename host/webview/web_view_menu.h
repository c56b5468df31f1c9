#pragma once
// The web view's own right-click menu keeps only what edits or copies text:
// cut, copy, paste, select all, input methods, spelling and the like in a
// text field or a selection. A browser's entries (back, forward, stop,
// reload, open or download a link or an image, inspect) never show; where
// nothing is left, no menu opens.
#include <webkit2/webkit2.h>

#include <vector>

namespace varu {

// One entry of the menu as WebKit built it.
struct WebViewMenuEntry {
  WebKitContextMenuAction action = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;
  bool separator = false;
};

// Whether an entry doing `action` stays in the menu.
bool keeps_menu_action(WebKitContextMenuAction action);

// For each entry, whether it stays: the entries whose action stays, and a
// separator only where it parts two groups that both keep an entry.
std::vector<bool> menu_entries_kept(const std::vector<WebViewMenuEntry>& entries);

// Filters every menu `view` is about to show.
void keep_editing_menu_only(WebKitWebView* view);

}  // namespace varu
