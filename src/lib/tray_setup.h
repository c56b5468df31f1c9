#pragma once
// The setup step that gives the tray icon "main" its menu and handlers, and
// the menu both it and update_tray_menu build.
#include <optional>
#include <string>
#include <vector>

#include "host/api/app_context.h"
#include "host/api/tray.h"

namespace varu {

struct TraySetupFailure {
  enum class Kind {
    TrayNotFound,  // text is "tray icon 'main' not found"
    StepFailed,    // text is the failure of a tray operation
  };
  Kind kind;
  std::string text;

  // The line start-up prints on standard error before it exits with 101.
  std::string message() const;
};

// The three items "panel", "new" and "quit", in that order, enabled.
std::vector<TrayMenuItem> tray_menu_items(std::string panel_text, std::string new_text, std::string quit_text);

// Runs on the event-loop thread once the loop is ready. The handlers it
// attaches use `app`, which must outlive the tray icon.
std::optional<TraySetupFailure> tray_setup_step(AppContext& app);

}  // namespace varu
