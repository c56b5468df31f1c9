#include "host/app/present_window.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace varu {

void present_window(GtkWindow* window, WebKitWebView* view, const std::string& startup_id) {
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_deiconify(window);
  if (!startup_id.empty()) gtk_window_set_startup_id(window, startup_id.c_str());
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  // The server's time now is later than anything the user did, so a window
  // manager that keeps windows from taking the focus lets this one have it.
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window)); gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
    time = gdk_x11_get_server_time(gdk_window);
  }
#endif
  gtk_window_present_with_time(window, time);
  if (view) gtk_widget_grab_focus(GTK_WIDGET(view));
}

void end_launch_feedback(const std::string& startup_id) {
  if (!startup_id.empty()) gdk_notify_startup_complete_with_id(startup_id.c_str());
}

}  // namespace varu
