#pragma once
// Input on the frame of a frameless window: resizing it from its edges, with
// the edges' cursors, and moving it by a drag its page asks for.
#include <gtk/gtk.h>

#include <optional>

#include "host/base/glib_ptr.h"

namespace varu {

struct WindowEntry;

struct FrameInput {
  GOwned<GdkEvent, gdk_event_free> last_press;  // the press that may start a window drag
  // Where a drag of the window was asked for while its button is held: the
  // window manager takes over once the pointer moves past the threshold.
  std::optional<GdkPoint> drag_from;
  // While the pointer is over a resize zone of a frameless window: the zone's
  // edge, the cursor shown for it, and the page's own cursor to put back.
  std::optional<GdkWindowEdge> hover_edge;
  GRef<GdkCursor> edge_cursor;
  GRef<GdkCursor> page_cursor;
};

// Watches the presses and motions over the entry's view, and over its
// window's margin when the view is a card's.
void follow_frame_input(WindowEntry& entry);

// Moves the window with the pointer while the left button is held; a press
// already let go is a click and moves nothing.
bool start_dragging(WindowEntry& entry);

}  // namespace varu
