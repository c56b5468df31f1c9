#pragma once
// One window of the host: what it was asked for, its widgets once made, and
// the state of each of its facets.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "host/api/window_host.h"
#include "host/window/frame_input.h"
#include "host/window/page_reveal.h"
#include "host/window/window_compositing.h"
#include "host/window/window_geometry.h"
#include "host/window/window_tooltips.h"

namespace varu {

struct WindowServices;

struct WindowEntry {
  WindowServices* services = nullptr;
  WindowSpec spec;
  // Both owned by GTK: null until made, and again once the window is gone.
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool closing = false;  // its page's before-close hook is running
  WindowGeometry geometry;
  RevealState reveal;
  FrameInput input;
  CompositingState compositing;
  TooltipState tooltips;
};

// The window keeps its entry alive for as long as it exists.
void attach_entry(GtkWidget* window, std::shared_ptr<WindowEntry> entry);
// The entry `window` keeps; null for a window of no entry.
std::shared_ptr<WindowEntry> entry_of(GtkWidget* window);
// The entry as its window holds it; null once the window is gone.
std::shared_ptr<WindowEntry> held(const WindowEntry& entry);

}  // namespace varu
