/*
 * Gives the tray icon "main" its three-item menu and routes its clicks to the panel window, the
 * "new-note" event or exit. tray_setup_step runs once at start-up. tray_menu_items also builds the
 * menu for later updates, so the item ids stay the same.
 */
#include "src/lib/tray_setup.h"

#include <cstdio>
#include <cstdlib>

#include "host/runtime/log_sink.h"

namespace varu {
namespace {

constexpr const char* kMainWindow = "main";

// Failures of the three requests are ignored; each is still asked.
void show_panel(AppContext& app) {
  if (!app.windows || !app.windows->exists(kMainWindow)) return;
  app.windows->show(kMainWindow);
  app.windows->focus(kMainWindow);
  app.windows->unminimize(kMainWindow);
}

// Used when the event loop no longer takes an exit request. It hides every window, then ends with
// status 0 without destructors or atexit handlers.
[[noreturn]] void exit_now(AppContext& app) {
  if (app.windows)
    for (const auto& label : app.windows->labels()) app.windows->hide(label);
  std::fflush(nullptr);  // _Exit flushes nothing; keep the log lines
  std::_Exit(0);
}

void on_menu_item(AppContext& app, const std::string& item_id) {
  if (item_id == "panel") {
    show_panel(app);
  } else if (item_id == "new") {
    // The event is emitted only while the panel window exists.
    if (app.windows && app.windows->exists(kMainWindow) && app.events) app.events->emit("new-note", Json(nullptr));
  } else if (item_id == "quit") {
    // If request_exit is unset or answers false, the code falls through to the immediate exit
    // below.
    if (app.request_exit && app.request_exit(0)) return;
    log(LogLevel::Error, "varu::host::app", "failed to exit: the event loop has ended");
    exit_now(app);
  }
}

void on_tray_event(AppContext& app, const TrayEvent& event) {
  if (event.kind == TrayEvent::Kind::Click && event.button == TrayEvent::Button::Left) show_panel(app);
}

}  // namespace

std::string TraySetupFailure::message() const {
  if (kind == Kind::TrayNotFound) return text;
  return "Failed to setup app: error encountered during setup hook: " + text;
}

std::vector<TrayMenuItem> tray_menu_items(std::string panel_text, std::string new_text, std::string quit_text) {
  return {
      {"panel", std::move(panel_text), true},
      {"new", std::move(new_text), true},
      {"quit", std::move(quit_text), true},
  };
}

std::optional<TraySetupFailure> tray_setup_step(AppContext& app) {
  // These starting labels are fixed; the pages can replace them later under the same item ids.
  const auto items = tray_menu_items("打开管理面板", "新建便签", "退出");
  TrayIcon* tray = app.tray_by_id ? app.tray_by_id("main") : nullptr;
  if (!tray) return TraySetupFailure{TraySetupFailure::Kind::TrayNotFound, "tray icon 'main' not found"};
  if (auto failure = tray->set_menu(items)) return TraySetupFailure{TraySetupFailure::Kind::StepFailed, *failure};
  tray->on_menu_item([&app](const std::string& item_id) { on_menu_item(app, item_id); });
  // Only a left click shows the panel; every other tray event is ignored.
  tray->on_event([&app](const TrayEvent& event) { on_tray_event(app, event); });
  return std::nullopt;
}

}  // namespace varu
