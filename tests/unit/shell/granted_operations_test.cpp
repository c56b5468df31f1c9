// Which granted "plugin:" keys have a handler: every key the grant table
// grants is registered by a room or listed here as answered "not found", and
// no room registers a key that no grant names (the router would never let a
// page reach it).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "host/ipc/operations.h"
#include "host/ipc/page_event_bus.h"
#include "host/sql/sql_bridge.h"
#include "manifest/grant_table.h"
#include "src/lib/crash_message.h"
#include "tests/fakes/desktop_operation_keys.h"

namespace varu {
namespace {

// Registered as a whole plugin by the program's start-up (route_plugins):
// the windows' operations and the application's own information.
constexpr std::string_view kRegisteredByStartUp[] = {
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|get_all_windows",
    "plugin:window|hide",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_focused",
    "plugin:window|is_maximized",
    "plugin:window|is_minimized",
    "plugin:window|is_visible",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|scale_factor",
    "plugin:window|set_always_on_top",
    "plugin:window|set_focus",
    "plugin:window|set_title",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|title",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|varu_version",
    "plugin:app|version",
};

// Granted so that the page library's own calls pass the grant check; the
// program has no use for them and answers "Command {key} not found".
constexpr std::string_view kPluginsWithoutHandlers[] = {"image", "menu", "path", "resources", "tray", "webview"};
constexpr std::string_view kGrantedWithoutHandler[] = {
    "plugin:app|bundle_type",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:dialog|open",
    "plugin:dialog|save",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|create",
    "plugin:window|cursor_position",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_minimizable",
    "plugin:window|is_resizable",
    "plugin:window|monitor_from_point",
    "plugin:window|primary_monitor",
    "plugin:window|scene_identifier",
    "plugin:window|set_decorations",
    "plugin:window|set_position",
    "plugin:window|set_size",
    "plugin:window|theme",
};

bool without_handler(const std::string& key) {
  const std::string_view plugin = std::string_view(key).substr(7, key.find('|') - 7);  // after "plugin:"
  return std::ranges::find(kPluginsWithoutHandlers, plugin) != std::end(kPluginsWithoutHandlers) ||
         std::ranges::find(kGrantedWithoutHandler, key) != std::end(kGrantedWithoutHandler);
}

class GrantedOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_sql_operations(operations, sql);
    register_event_operations(operations, events);
    register_crash_message_operation(operations, crash_message);
    for (const std::string& key : operations.keys()) registered.insert(key);
    const auto add_elsewhere = [this](const auto& keys) {
      for (const std::string_view key : keys) {
        EXPECT_TRUE(registered.insert(std::string(key)).second) << key << " is registered twice";
      }
    };
    add_elsewhere(testing::kDialogOperationKeys);
    add_elsewhere(testing::kAppThemeOperationKeys);
    add_elsewhere(kRegisteredByStartUp);
  }

  // Never opened: registering reads no database.
  SqlBridge sql{std::filesystem::temp_directory_path() / "varu-granted-operations-unused"};
  PageEventBus events{[](const std::string&, const std::string&) {}};
  CrashMessage crash_message;
  Operations operations;
  std::set<std::string> registered;
  GrantTable grants = build_grant_table();
};

TEST_F(GrantedOperationsTest, EveryGrantedKeyIsRegisteredOrListedAsAnsweredNotFound) {
  for (const std::string& key : grants.keys()) {
    if (without_handler(key)) {
      EXPECT_FALSE(registered.contains(key)) << key << " has a handler; take it off the not-found lists";
    } else {
      EXPECT_TRUE(registered.contains(key)) << key << " is granted but no room registers it";
    }
  }
}

TEST_F(GrantedOperationsTest, EveryRegisteredKeyIsGranted) {
  const std::vector<std::string> granted = grants.keys();
  for (const std::string& key : registered) {
    EXPECT_TRUE(std::ranges::binary_search(granted, key)) << key << " is registered but no grant names it";
  }
  for (const std::string_view key : kGrantedWithoutHandler) {
    EXPECT_TRUE(std::ranges::binary_search(granted, key)) << key << " is listed as granted but no grant names it";
  }
}

}  // namespace
}  // namespace varu
