// Which granted "plugin:" keys have a handler: every key the grant table
// grants is registered by the program's start-up (the host rooms' operations
// and the shell's own) or listed here as answered "not found", and nothing is
// registered that no grant names (the router would never let a page reach it).
// Needs an X display for the window host (run under xvfb-run).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "host/app/page_operations.h"
#include "host/base/glib_ptr.h"
#include "manifest/build_manifest.h"
#include "manifest/grant_table.h"
#include "src/lib/crash_message.h"
#include "tests/fakes/fake_dialogs.h"

namespace varu {
namespace {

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
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no X display (run under xvfb-run)";
    auto data = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    context = GRef<WebKitWebContext>::adopt(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), nullptr)));
    windows = std::make_unique<GtkWindowHost>(GtkWindowHost::Options{context.get(), "key", false});
    register_page_operations(operations, PageOperationTargets{&sql, &events, windows.get(), &dialogs, &manifest, {}});
    register_crash_message_operation(operations, crash_message);  // what run() adds
    for (const std::string& key : operations.keys()) registered.insert(key);
  }

  // Never opened: registering reads no database.
  SqlBridge sql{std::filesystem::temp_directory_path() / "varu-granted-operations-unused"};
  PageEventBus events{[](const std::string&, const std::string&) {}};
  testing::FakeDialogs dialogs;
  ApplicationManifest manifest = build_manifest(AssetSet());
  GRef<WebKitWebContext> context;
  std::unique_ptr<GtkWindowHost> windows;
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
