#pragma once
// Pages send positions and sizes as any float; GTK takes ints. Values far
// outside any desktop are pinned to its edge rather than overflowing.
#include <algorithm>
#include <cmath>

namespace varu {

inline int to_pixels(double value) {
  constexpr double kLimit = 1 << 20;
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::lround(std::clamp(value, -kLimit, kLimit)));
}

// A window's size: never below one pixel.
inline int to_size(double value) { return std::max(1, to_pixels(value)); }

}  // namespace varu
