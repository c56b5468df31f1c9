#pragma once
// Which edge of a frameless window a point lies on, for resizing it by its
// edges. Pure arithmetic, in logical pixels of the window's content.
#include <gdk/gdk.h>

#include <optional>

namespace varu {

struct EdgeZones {
  double border = 6;   // thickness of the zone along each side
  double corner = 14;  // side of the square zone at each corner
  // The bottom-right corner is larger: that is where windows draw their
  // resize grip, a little way in from the window's own corner.
  double grip = 24;
};

// The edge to resize from for a point at x, y of a window of width by height,
// or none when the point is inside the window away from its edges (or outside
// it). On a window too small for the zones they shrink to half its size, so
// each point still belongs to its nearest side.
std::optional<GdkWindowEdge> edge_at(double x, double y, double width, double height, EdgeZones zones = {});

// The cursor name (as for gdk_cursor_new_from_name) showing a resize from `edge`.
const char* edge_cursor_name(GdkWindowEdge edge);

}  // namespace varu
