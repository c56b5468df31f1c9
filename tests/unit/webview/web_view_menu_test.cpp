/*
 * Checks menu_entries_kept, which takes the entries of a web view's context menu and returns one
 * keep flag per entry, in the same order. The cases keep editing, spelling and input entries, and
 * drop navigation, link, image, media, custom and inspector entries. A separator is kept only when
 * it falls between two kept groups: a run of separators becomes one, and none is left at the start
 * or end. Each case pairs a menu with its expected flags, and the loop compares the whole vectors.
 */
#include "host/webview/web_view_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varu {
namespace {

// A separator here is NO_ACTION with the flag true, and entry() below builds every other item with
// the flag false, so the two differ only in that flag.
constexpr WebViewMenuEntry kSeparator{WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, true};
constexpr WebViewMenuEntry entry(WebKitContextMenuAction action) { return {action, false}; }

struct Case {
  std::string what;
  std::vector<WebViewMenuEntry> menu;
  // One expected flag per entry of menu, in its order; a length that differs from menu's also
  // makes the case fail.
  std::vector<bool> kept;
};

TEST(WebViewMenu, KeepsTheEditingEntriesAndNoBrowserEntry) {
  const Case cases[] = {
      {"the page's empty space: nothing is left, so no menu shows",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_GO_BACK), entry(WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD),
        entry(WEBKIT_CONTEXT_MENU_ACTION_STOP), entry(WEBKIT_CONTEXT_MENU_ACTION_RELOAD)},
       {false, false, false, false}},
      {"a text field keeps all of its menu",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_CUT), entry(WEBKIT_CONTEXT_MENU_ACTION_COPY),
        entry(WEBKIT_CONTEXT_MENU_ACTION_PASTE), entry(WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT),
        entry(WEBKIT_CONTEXT_MENU_ACTION_DELETE), kSeparator, entry(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL), kSeparator,
        entry(WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI), entry(WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS),
        entry(WEBKIT_CONTEXT_MENU_ACTION_UNICODE)},
       {true, true, true, true, true, true, true, true, true, true, true}},
      {"a misspelt word keeps its guesses and the spelling entries",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS), entry(WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS), kSeparator,
        entry(WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING), entry(WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING), kSeparator,
        entry(WEBKIT_CONTEXT_MENU_ACTION_CUT)},
       {true, true, true, true, true, true, true}},
      {"a selected link keeps only the copy of the selection, without the separator before it",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK), entry(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW),
        entry(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK), entry(WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD),
        kSeparator, entry(WEBKIT_CONTEXT_MENU_ACTION_COPY)},
       {false, false, false, false, false, true}},
      {"an image keeps nothing",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW), entry(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK),
        entry(WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD), entry(WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD)},
       {false, false, false, false}},
      {"one separator between two kept groups whatever went between them",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_COPY), kSeparator, entry(WEBKIT_CONTEXT_MENU_ACTION_GO_BACK), kSeparator,
        entry(WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL)},
       {true, true, false, false, true}},
      {"no separator at the end, nor the inspector with developer extras",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_COPY), kSeparator, entry(WEBKIT_CONTEXT_MENU_ACTION_RELOAD), kSeparator,
        entry(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT)},
       {true, false, false, false, false}},
      {"media and custom entries go",
       {entry(WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY), entry(WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS),
        entry(WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK), entry(WEBKIT_CONTEXT_MENU_ACTION_CUSTOM)},
       {false, false, false, false}},
      {"an empty menu stays empty", {}, {}},
  };
  // In the case copy, separator, go back, separator, select all, the first separator is kept and
  // the second dropped, so the two kept groups end up with exactly one separator between them.
  for (const auto& c : cases) EXPECT_EQ(menu_entries_kept(c.menu), c.kept) << c.what;
}

}  // namespace
}  // namespace varu
