#pragma once
// Where a window is and how large: the notices of its moves, resizes and
// minimising, and the monitor it is on.
#include <gtk/gtk.h>

#include <climits>
#include <optional>

#include "host/api/window_host.h"

namespace varu {

struct WindowEntry;

// The window's place and size as last reported, in physical pixels.
struct WindowGeometry {
  int x = INT_MIN, y = INT_MIN, width = -1, height = -1;
  bool minimized = false;
};

int scale_of(GtkWidget* widget);

// Reports the window's moves and resizes to the entry's host.
void follow_geometry(WindowEntry& entry);

std::optional<MonitorInfo> monitor_of(GtkWidget* window);

}  // namespace varu
