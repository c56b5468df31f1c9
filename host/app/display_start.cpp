#include "host/app/display_start.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace varu {

void allow_display_backends() { gdk_set_allowed_backends("x11,*"); }

namespace {

// The web processes open a display of their own with GTK's default order,
// Wayland first: in a Wayland session whose X display this process chose they
// would ask the compositor, and hang on one that does not answer. Naming the
// backend opened here makes them open the same kind of display.
void hand_backend_to_child_processes() {
  GdkDisplay* display = gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display)) g_setenv("GDK_BACKEND", "x11", TRUE);
}

}  // namespace

bool open_display(int& argc, char**& argv) {
  allow_display_backends();
  if (!gtk_init_check(&argc, &argv)) return false;
  hand_backend_to_child_processes();
  return true;
}

}  // namespace varu
