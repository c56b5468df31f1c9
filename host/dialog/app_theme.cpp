/*
 * Sets GTK's dark-theme preference for the whole application, and registers the page operation
 * that turns a "theme" argument into that call.
 */
#include "host/dialog/app_theme.h"

#include <gtk/gtk.h>

namespace varu {

void set_app_dark_theme(std::optional<bool> dark) {
  GtkSettings* settings = gtk_settings_get_default();
  // Without a default display there are no settings to change, and nothing is done.
  if (!settings) return;
  constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";
  if (dark) {
    g_object_set(settings, kPreferDark, *dark ? TRUE : FALSE, nullptr);
  } else {
    // Resetting drops the application's override, so the desktop's own value applies again.
    gtk_settings_reset_property(settings, kPreferDark);
  }
}

void register_app_theme_operation(Operations& operations) {
  operations.add("app", "set_app_theme", [](ArgumentReader& args, const Caller&, Responder responder) {
    const Json* theme = args.find("theme");
    if (!theme || theme->is_null()) {
      set_app_dark_theme(std::nullopt);
      return responder.resolve(nullptr);
    }
    if (theme->is_string() && (*theme == "dark" || *theme == "light")) {
      set_app_dark_theme(*theme == "dark");
      return responder.resolve(nullptr);
    }
    args.fail("theme", "expected \"dark\", \"light\" or null");
    responder.reject(args.error());
  });
}

}  // namespace varu
