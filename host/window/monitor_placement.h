#pragma once
// Where a new window goes so that a person sees it: a place saved on a
// monitor that is gone, or beyond a smaller screen, moves onto the nearest
// monitor. Plain rectangles, no GTK.
#include <optional>
#include <vector>

namespace varu {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct MonitorAreas {
  ScreenRect whole;
  ScreenRect work;  // without panels and docks
};

struct ScreenPoint {
  int x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// How much of a window a monitor must show, each way, for the window to
// count as on it: enough to take hold of with the pointer (the whole side
// when the window is smaller).
inline constexpr int kVisibleSpan = 40;

// The top-left corner for `window`: nothing when a monitor shows it (or
// there is no monitor to go by); otherwise a place inside the work area of
// the nearest monitor, the whole window inside where it fits, its top-left
// corner inside where it does not.
std::optional<ScreenPoint> place_on_monitor(const ScreenRect& window, const std::vector<MonitorAreas>& monitors);

}  // namespace varu
