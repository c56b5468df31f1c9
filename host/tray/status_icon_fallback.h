#pragma once
// The tray icon where no StatusNotifierWatcher is on the session bus: an
// XEmbed GtkStatusIcon whose GtkMenu pops up at the pointer when the right
// button is released, and the left one too when asked.
//
// Event-loop thread only, with GTK initialised.
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "host/api/tray.h"
#include "host/base/glib_ptr.h"
#include "host/base/rgba_image.h"

namespace varu {

struct StatusIconFallbackOptions {
  std::string title;
  std::string tooltip;
  RgbaImage icon;
  bool menu_on_left_click = true;
};

struct StatusIconFallbackHandlers {
  std::function<void(const TrayEvent&)> event;
  std::function<void(const std::string& item_id)> menu_item;
};

class StatusIconFallback {
 public:
  StatusIconFallback(StatusIconFallbackOptions options, StatusIconFallbackHandlers handlers);
  ~StatusIconFallback();
  StatusIconFallback(const StatusIconFallback&) = delete;
  StatusIconFallback& operator=(const StatusIconFallback&) = delete;

  void set_menu(const std::vector<TrayMenuItem>& items);
  void set_tooltip(const std::string& tooltip);
  void set_visible(bool visible);

  GtkStatusIcon* status_icon() const { return icon_.get(); }
  GtkMenu* menu() const { return menu_ ? GTK_MENU(menu_.get()) : nullptr; }  // null before set_menu

 private:
  static gboolean on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self);
  static void on_item_activate(GtkMenuItem* item, gpointer self);
  void deliver(const TrayEvent& event);
  void destroy_menu();

  StatusIconFallbackOptions options_;
  StatusIconFallbackHandlers handlers_;
  GRef<GtkStatusIcon> icon_;
  GRef<GtkWidget> menu_;
};

}  // namespace varu
