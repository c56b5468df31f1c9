#include "host/window/text_scale.h"

#include <algorithm>
#include <cmath>

namespace varu {

namespace {
constexpr double kBaseDpi = 96;
// WebKit's page zoom ends somewhere; a window is never grown past this.
constexpr double kLargestScale = 4;
}  // namespace

double screen_text_scale(GdkScreen* screen) {
  const double dpi = screen ? gdk_screen_get_resolution(screen) : -1;
  if (!std::isfinite(dpi) || dpi <= 0) return 1;
  return std::clamp(dpi / kBaseDpi, 1.0 / kLargestScale, kLargestScale);
}

double scaled_length(double length, double scale, double room) {
  if (!std::isfinite(scale) || scale <= 0) return length;
  double grown = length * scale;
  if (std::isfinite(room) && room > 0) grown = std::min(grown, room);
  return std::max(grown, length);
}

}  // namespace varu
