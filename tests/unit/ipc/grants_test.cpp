/*
 * Tests glob matching of window labels and the grant table. glob_match compares a whole label,
 * case counting, with '*' standing for any run including an empty one; every other character is
 * literal. GrantTable::matching returns the grants under a key whose window patterns match the
 * window label or whose webview patterns match the webview label, for a local caller in these
 * cases. The built table is checked for its exact key set, and for granting every key to main and
 * all but five to note windows.
 */
#include "host/ipc/grants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "manifest/grant_table.h"

namespace varu {
namespace {

TEST(GlobMatch, WholeLabelStarAnyRunCaseCounts) {
  struct Case {
    std::string_view pattern, label;
    bool matches;
  };
  // '?' and '[' are literal, "**" acts as one star, and an empty pattern matches only an empty
  // label.
  const Case cases[] = {
      {"main", "main", true},       {"main", "main2", false},     {"main", "xmain", false},
      {"main", "Main", false},      {"main", "", false},          {"note-*", "note-42", true},
      {"note-*", "note-", true},    {"note-*", "Note-1", false},  {"note-*", "xnote-1", false},
      {"note-*", "note", false},    {"*", "", true},              {"*", "anything", true},
      {"a*b*c", "aXbYc", true},     {"a*b*c", "abcabc", true},    {"a*b*c", "acb", false},
      {"*-1", "note-1-1", true},    {"n?te", "note", false},      {"n?te", "n?te", true},
      {"[ab]", "a", false},         {"**", "x", true},            {"", "", true},
      {"", "x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glob_match(c.pattern, c.label), c.matches) << c.pattern << " vs " << c.label;
  }
}

TEST(GrantTable, MatchesOnOriginAndEitherLabel) {
  GrantTable table;
  // Grant fields in the order read below: local flag, a string ("" here), window patterns, webview
  // patterns.
  table.grant("plugin:x|by_window", {true, "", {"main"}, {}});
  table.grant("plugin:x|by_webview", {true, "", {}, {"view-*"}});
  table.grant("plugin:x|remote", {false, "https://example.com/*", {"main"}, {}});

  // The second argument of matching is the webview label and the third the window label, as the
  // swapped calls show.
  EXPECT_EQ(table.matching("plugin:x|by_window", "anything", "main", true).size(), 1u);
  EXPECT_TRUE(table.matching("plugin:x|by_window", "main", "other", true).empty());
  EXPECT_EQ(table.matching("plugin:x|by_webview", "view-2", "other", true).size(), 1u);
  EXPECT_TRUE(table.matching("plugin:x|by_webview", "other", "view-2", true).empty());
  // A local grant refuses a caller that is not local.
  EXPECT_TRUE(table.matching("plugin:x|by_window", "main", "main", false).empty());
  // The grant made with local false matches neither a local nor a non-local caller here.
  EXPECT_TRUE(table.matching("plugin:x|remote", "main", "main", true).empty());
  EXPECT_TRUE(table.matching("plugin:x|remote", "main", "main", false).empty());
  EXPECT_TRUE(table.matching("plugin:x|missing", "main", "main", true).empty());

  // A second grant under one key adds to it.
  table.grant("plugin:x|by_window", {true, "", {"note-*"}, {}});
  // size counts keys, not grants: the added grant leaves it at three, and matching for note-1
  // returns just that grant.
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.matching("plugin:x|by_window", "note-1", "note-1", true).size(), 1u);
}

class BuiltGrantTable : public ::testing::Test {
 protected:
  // One label serves as both the webview and the window label.
  bool allowed(std::string_view key, std::string_view label, bool local = true) const {
    return !table_.matching(key, label, label, local).empty();
  }
  GrantTable table_ = build_grant_table();
};

TEST_F(BuiltGrantTable, HoldsEveryKeyOnceInOrder) {
  const auto keys = table_.keys();
  // 115 is the sum of the per-bridge counts below; substr(7) skips the seven characters of
  // "plugin:".
  ASSERT_EQ(keys.size(), 115u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  std::map<std::string, int> per_bridge;
  for (const auto& key : keys) {
    ASSERT_EQ(key.rfind("plugin:", 0), 0u) << key;
    const auto bar = key.find('|');
    ASSERT_NE(bar, std::string::npos) << key;
    ++per_bridge[key.substr(7, bar - 7)];
  }
  const std::map<std::string, int> expected{{"window", 39}, {"webview", 4}, {"event", 4}, {"app", 12},
                                            {"path", 8},    {"image", 5},   {"resources", 1}, {"menu", 22},
                                            {"tray", 12},   {"dialog", 4},  {"sql", 4}};
  EXPECT_EQ(per_bridge, expected);
}

// The panel's questions, its theme, its crash message and the last run's unsaved writes are for the panel alone.
bool panel_only(std::string_view key) {
  // Exact comparisons, so a key differing in any character is not treated as panel-only.
  return key == "plugin:dialog|confirm" || key == "plugin:app|set_app_theme" || key == "plugin:app|set_crash_message" ||
         key == "plugin:app|unsaved_writes" || key == "plugin:app|forget_unsaved_writes";
}

TEST_F(BuiltGrantTable, EveryKeyGrantedToMainAndNoteWindowsOnly) {
  for (const auto& key : table_.keys()) {
    // Exactly one grant per key matches main, and its window patterns are compared in order.
    const auto grants = table_.matching(key, "main", "main", true);
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_TRUE(grants[0]->local) << key;
    const auto windows = panel_only(key) ? std::vector<std::string>{"main"} : std::vector<std::string>{"main", "note-*"};
    EXPECT_EQ(grants[0]->windows, windows) << key;
    EXPECT_TRUE(grants[0]->webviews.empty()) << key;
    for (std::string_view label : {"note-1", "note-42", "note-1234567"}) {
      EXPECT_EQ(allowed(key, label), !panel_only(key)) << key << " " << label;
    }
    // Changed case, a suffix, another name and the empty label are all refused.
    for (std::string_view label : {"settings", "Note-1", "MAIN", "main-2", ""}) {
      EXPECT_FALSE(allowed(key, label)) << key << " " << label;
    }
    // Even main is refused when the caller is not local.
    EXPECT_FALSE(allowed(key, "main", false)) << key;
  }
}

TEST_F(BuiltGrantTable, KeysThePagesUse) {
  // Each of these is granted to main and to note windows; the five that follow are for main alone.
  for (std::string_view key :
       {"plugin:sql|load", "plugin:sql|select", "plugin:sql|execute", "plugin:sql|close", "plugin:event|listen",
        "plugin:event|unlisten", "plugin:event|emit", "plugin:app|version", "plugin:app|varu_version",
        "plugin:window|get_all_windows", "plugin:window|show", "plugin:window|set_focus", "plugin:window|hide",
        "plugin:window|is_minimized", "plugin:window|current_monitor", "plugin:window|close",
        "plugin:window|set_always_on_top", "plugin:window|set_title", "plugin:window|start_dragging",
        "plugin:window|internal_toggle_maximize", "plugin:dialog|message"}) {
    EXPECT_TRUE(allowed(key, "main")) << key;
    EXPECT_TRUE(allowed(key, "note-42")) << key;
  }
  for (std::string_view key : {"plugin:dialog|confirm", "plugin:app|set_app_theme", "plugin:app|set_crash_message",
                               "plugin:app|unsaved_writes", "plugin:app|forget_unsaved_writes"}) {
    EXPECT_TRUE(allowed(key, "main")) << key;
    EXPECT_FALSE(allowed(key, "note-42")) << key;
  }
}

TEST_F(BuiltGrantTable, RefusesWhatIsNotGranted) {
  // Matching is exact: a trailing space, a capital letter, a native command name, an empty
  // operation and an empty key all miss.
  for (std::string_view key : {"plugin:window|minimize", "plugin:log|log", "plugin:window|set_always_on_top ",
                               "plugin:Window|show", "create_note_window", "plugin:sql|", ""}) {
    EXPECT_FALSE(allowed(key, "main")) << key;
  }
}

}  // namespace
}  // namespace varu
