#include "host/window/text_scale.h"

#include <gtest/gtest.h>

#include <limits>

namespace varu {
namespace {

TEST(TextScale, GrowsAPageSizedLengthWithinItsRoomButNeverShrinksIt) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double length, scale, room, expected;
  } cases[] = {
      {490, 1, 1152, 490},
      {490, 1.5, 1152, 735},
      {490, 2, 1152, 980},
      {640, 1.5, 720, 720},   // taller than the work area: as tall as it allows
      {640, 2, 500, 640},     // a work area smaller than the page's own size: left as it was
      {640, 0.75, 1152, 640}, // text smaller than usual: the window keeps its size
      {360, 2, 0, 720},       // no monitor known: no room to keep within
      {360, kNan, 1152, 360},
      {360, 0, 1152, 360},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(scaled_length(c.length, c.scale, c.room), c.expected)
        << c.length << " at " << c.scale << " in " << c.room;
  }
}

}  // namespace
}  // namespace varu
