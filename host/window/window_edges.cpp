/*
 * Classifies a point of a frameless window into the resize edge it falls on, and names the cursor
 * for that edge. The zones are first clamped to half the window and to each other. Then the
 * enlarged bottom-right grip is checked, then the corner squares, then the side strips, and a
 * point past all of them is inside the window.
 */
#include "host/window/window_edges.h"

#include <algorithm>

namespace varu {

std::optional<GdkWindowEdge> edge_at(double x, double y, double width, double height, EdgeZones zones) {
  if (!(width > 0) || !(height > 0)) return std::nullopt;
  if (!(x >= 0 && x < width && y >= 0 && y < height)) return std::nullopt;  // NaN lands here too
  // Each zone is at least as large as the one inside it and at most half the extent. On a 20 by 20
  // window the defaults give border 6, corner 10 and grip 10, so the four corner squares tile the
  // whole window.
  const double border_x = std::clamp(zones.border, 0.0, width / 2);
  const double border_y = std::clamp(zones.border, 0.0, height / 2);
  const double corner_x = std::clamp(zones.corner, border_x, width / 2);
  const double corner_y = std::clamp(zones.corner, border_y, height / 2);
  const double grip_x = std::clamp(zones.grip, corner_x, width / 2);
  const double grip_y = std::clamp(zones.grip, corner_y, height / 2);
  // The grip is checked before the corners, so its wider square wins over the south-east corner
  // zone.
  if (x >= width - grip_x && y >= height - grip_y) return GDK_WINDOW_EDGE_SOUTH_EAST;

  // -1: the low side (left or top), 1: the high side, 0: neither.
  const auto side = [](double at, double extent, double zone) { return at < zone ? -1 : at >= extent - zone ? 1 : 0; };
  const int corner_h = side(x, width, corner_x), corner_v = side(y, height, corner_y);
  if (corner_h != 0 && corner_v != 0) {
    if (corner_v < 0) return corner_h < 0 ? GDK_WINDOW_EDGE_NORTH_WEST : GDK_WINDOW_EDGE_NORTH_EAST;
    return corner_h < 0 ? GDK_WINDOW_EDGE_SOUTH_WEST : GDK_WINDOW_EDGE_SOUTH_EAST;
  }
  const int h = side(x, width, border_x), v = side(y, height, border_y);
  if (h < 0) return GDK_WINDOW_EDGE_WEST;
  if (h > 0) return GDK_WINDOW_EDGE_EAST;
  if (v < 0) return GDK_WINDOW_EDGE_NORTH;
  if (v > 0) return GDK_WINDOW_EDGE_SOUTH;
  return std::nullopt;
}

const char* edge_cursor_name(GdkWindowEdge edge) {
  switch (edge) {
    case GDK_WINDOW_EDGE_NORTH_WEST: return "nw-resize";
    case GDK_WINDOW_EDGE_NORTH: return "n-resize";
    case GDK_WINDOW_EDGE_NORTH_EAST: return "ne-resize";
    case GDK_WINDOW_EDGE_WEST: return "w-resize";
    case GDK_WINDOW_EDGE_EAST: return "e-resize";
    case GDK_WINDOW_EDGE_SOUTH_WEST: return "sw-resize";
    case GDK_WINDOW_EDGE_SOUTH: return "s-resize";
    case GDK_WINDOW_EDGE_SOUTH_EAST: return "se-resize";
  }
  return "default";
}

}  // namespace varu
