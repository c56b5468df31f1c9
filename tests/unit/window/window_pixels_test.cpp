#include "host/window/window_pixels.h"

#include <gtest/gtest.h>

#include <limits>

namespace varu {
namespace {

TEST(WindowPixels, TurnsAPagesNumbersIntoPixelsGtkTakes) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int pixels, size;
  } cases[] = {
      {0, 0, 1},
      {260, 260, 260},
      {259.5, 260, 260},  // rounded, halves away from zero
      {259.49, 259, 259},
      {-12.5, -13, 1},  // a position may be negative; a size never below one pixel
      {0.4, 0, 1},
      {1e12, 1 << 20, 1 << 20},  // pinned, not overflowing
      {-1e12, -(1 << 20), 1},
      {kInf, 0, 1},
      {-kInf, 0, 1},
      {kNan, 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_pixels(c.value), c.pixels) << c.value;
    EXPECT_EQ(to_size(c.value), c.size) << c.value;
  }
}

}  // namespace
}  // namespace varu
