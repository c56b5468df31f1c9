#include "host/app/display_start.h"

#include <gtk/gtk.h>

namespace varu {

void allow_display_backends() { gdk_set_allowed_backends("x11,*"); }

bool open_display(int& argc, char**& argv) {
  allow_display_backends();
  return gtk_init_check(&argc, &argv);
}

}  // namespace varu
