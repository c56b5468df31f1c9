/*
 * Trims WebKit's context menu down to editing entries. The handler copies each item's stock action
 * and separator flag into plain entries, and menu_entries_kept decides which stay. The handler
 * then removes the rest, and suppresses the menu when nothing is left.
 */
#include "host/webview/web_view_menu.h"

#include <algorithm>
#include <array>

namespace varu {
namespace {

constexpr std::array kEditingActions = {
    WEBKIT_CONTEXT_MENU_ACTION_CUT,
    WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
    WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
    WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
    WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI,
    WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
    WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
    WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR,
    WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU,
    WEBKIT_CONTEXT_MENU_ACTION_BOLD,
    WEBKIT_CONTEXT_MENU_ACTION_ITALIC,
    WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE,
    WEBKIT_CONTEXT_MENU_ACTION_OUTLINE,
};

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  std::vector<WebKitContextMenuItem*> items;
  std::vector<WebViewMenuEntry> entries;
  // Items are gathered first and removed in a second loop, so that removal does not change the
  // list being walked.
  for (GList* link = webkit_context_menu_get_items(menu); link; link = link->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(link->data);
    items.push_back(item);
    entries.push_back({webkit_context_menu_item_get_stock_action(item), webkit_context_menu_item_is_separator(item) != FALSE});
  }
  const std::vector<bool> kept = menu_entries_kept(entries);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!kept[i]) webkit_context_menu_remove(menu, items[i]);
  }
  // TRUE: the menu is handled, and WebKit shows none.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

bool keeps_menu_action(WebKitContextMenuAction action) {
  // A linear search of the fixed list; an item whose action is
  // WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION is not in it and goes.
  return std::find(kEditingActions.begin(), kEditingActions.end(), action) != kEditingActions.end();
}

std::vector<bool> menu_entries_kept(const std::vector<WebViewMenuEntry>& entries) {
  std::vector<bool> kept(entries.size(), false);
  bool kept_before = false;          // an entry stays before the separator in question
  std::size_t pending = entries.size();  // a separator waiting for an entry after it
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].separator) {
      // Only the first separator of a run waits, and only after some entry was kept, so leading
      // and repeated separators go.
      if (kept_before && pending == entries.size()) pending = i;
      continue;
    }
    if (!keeps_menu_action(entries[i].action)) continue;
    kept[i] = true;
    // The waiting separator stays now that a kept entry follows it. [Copy, sep, Back, sep, Paste]
    // keeps Copy, the first separator and Paste. A separator with nothing kept after it never
    // stays.
    if (pending != entries.size()) kept[pending] = true;
    pending = entries.size();
    kept_before = true;
  }
  return kept;
}

void keep_editing_menu_only(WebKitWebView* view) {
  // No user data is passed; the handler works from the menu alone.
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace varu
