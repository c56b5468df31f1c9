#include "host/window/monitor_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace varu {

namespace {

int overlap(int a, int a_length, int b, int b_length) {
  return std::max(0, std::min(a + a_length, b + b_length) - std::max(a, b));
}

bool shows(const ScreenRect& monitor, const ScreenRect& window) {
  return overlap(window.x, window.width, monitor.x, monitor.width) >= std::min(kVisibleSpan, window.width) &&
         overlap(window.y, window.height, monitor.y, monitor.height) >= std::min(kVisibleSpan, window.height);
}

// The gap between two ranges along one axis; 0 when they meet.
std::int64_t gap(int a, int a_length, int b, int b_length) {
  return std::max<std::int64_t>({0, std::int64_t{b} - (std::int64_t{a} + a_length),
                                 std::int64_t{a} - (std::int64_t{b} + b_length)});
}

std::int64_t distance_squared(const ScreenRect& monitor, const ScreenRect& window) {
  const std::int64_t dx = gap(window.x, window.width, monitor.x, monitor.width);
  const std::int64_t dy = gap(window.y, window.height, monitor.y, monitor.height);
  return dx * dx + dy * dy;
}

std::int64_t shared_area(const ScreenRect& monitor, const ScreenRect& window) {
  return std::int64_t{overlap(window.x, window.width, monitor.x, monitor.width)} *
         overlap(window.y, window.height, monitor.y, monitor.height);
}

// The start of a range of `length` inside [start, start + room): where it
// was when it fits there, else as near as it fits, else at the start.
int inside(int at, int length, int start, int room) {
  if (length >= room) return start;
  return std::clamp(at, start, start + room - length);
}

}  // namespace

std::optional<ScreenPoint> place_on_monitor(const ScreenRect& window, const std::vector<MonitorAreas>& monitors) {
  if (monitors.empty()) return std::nullopt;
  if (std::any_of(monitors.begin(), monitors.end(), [&](const MonitorAreas& m) { return shows(m.whole, window); }))
    return std::nullopt;
  const MonitorAreas* nearest = nullptr;
  std::int64_t best_distance = std::numeric_limits<std::int64_t>::max(), best_shared = -1;
  for (const MonitorAreas& monitor : monitors) {
    const std::int64_t distance = distance_squared(monitor.whole, window);
    const std::int64_t shared = shared_area(monitor.whole, window);
    if (distance < best_distance || (distance == best_distance && shared > best_shared)) {
      nearest = &monitor;
      best_distance = distance;
      best_shared = shared;
    }
  }
  // A monitor without a work area of its own is all work area.
  const ScreenRect& work = nearest->work.width > 0 && nearest->work.height > 0 ? nearest->work : nearest->whole;
  return ScreenPoint{inside(window.x, window.width, work.x, work.width),
                     inside(window.y, window.height, work.y, work.height)};
}

}  // namespace varu
