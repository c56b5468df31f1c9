/*
 * Relabels the tray menu for the pages. It reads four string arguments, finds the tray icon "main"
 * and swaps in a new panel, new and quit menu, then sets its tooltip. It rejects at the first
 * failure and resolves with null otherwise.
 */
#include "host/ipc/read_argument.h"
#include "src/lib/commands.h"
#include "src/lib/tray_setup.h"

namespace varu {

void update_tray_menu_command(AppContext& app, Invocation& invocation) {
  ArgumentReader args(invocation);
  auto panel_text = args.string("panelText");
  auto new_text = args.string("newText");
  auto quit_text = args.string("quitText");
  auto tooltip = args.string("tooltip");
  // A bad or missing argument rejects before the tray is touched, so nothing changes.
  if (!args.ok()) return invocation.responder.reject(args.error());

  TrayIcon* tray = app.tray_by_id ? app.tray_by_id("main") : nullptr;
  if (!tray) return invocation.responder.reject("tray icon not found");

  // Each step stands on its own: a failed tooltip keeps the new menu.
  if (auto failure = tray->set_menu(tray_menu_items(std::move(*panel_text), std::move(*new_text),
                                                     std::move(*quit_text))))
    return invocation.responder.reject(*failure);
  if (auto failure = tray->set_tooltip(*tooltip)) return invocation.responder.reject(*failure);
  invocation.responder.resolve(Json(nullptr));
}

}  // namespace varu
