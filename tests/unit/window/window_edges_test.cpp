#include "host/window/window_edges.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varu {
namespace {

constexpr std::optional<GdkWindowEdge> kNone = std::nullopt;

struct Case {
  double x, y, width, height;
  std::optional<GdkWindowEdge> edge;
};

TEST(EdgeAt, FindsTheZoneOfAPointOnANoteSizedWindow) {
  // 276 by 236: a note of 260 by 220 logical pixels with its window margin.
  const Case cases[] = {
      // the sides, 6 px thick
      {0, 100, 276, 236, GDK_WINDOW_EDGE_WEST},
      {5.9, 100, 276, 236, GDK_WINDOW_EDGE_WEST},
      {6, 100, 276, 236, kNone},
      {275.9, 100, 276, 236, GDK_WINDOW_EDGE_EAST},
      {270, 100, 276, 236, GDK_WINDOW_EDGE_EAST},
      {269.9, 100, 276, 236, kNone},
      {140, 0, 276, 236, GDK_WINDOW_EDGE_NORTH},
      {140, 5, 276, 236, GDK_WINDOW_EDGE_NORTH},
      {140, 6, 276, 236, kNone},
      {140, 230, 276, 236, GDK_WINDOW_EDGE_SOUTH},
      {140, 229.5, 276, 236, kNone},
      // the corners, 14 px squares, so a point 13 px in from both sides is a corner
      {0, 0, 276, 236, GDK_WINDOW_EDGE_NORTH_WEST},
      {13, 13, 276, 236, GDK_WINDOW_EDGE_NORTH_WEST},
      {14, 13, 276, 236, kNone},
      {2, 13.9, 276, 236, GDK_WINDOW_EDGE_NORTH_WEST},
      {2, 14, 276, 236, GDK_WINDOW_EDGE_WEST},  // past the corner the side goes on
      {13, 2, 276, 236, GDK_WINDOW_EDGE_NORTH_WEST},
      {14, 2, 276, 236, GDK_WINDOW_EDGE_NORTH},
      {262, 12, 276, 236, GDK_WINDOW_EDGE_NORTH_EAST},
      {261.9, 12, 276, 236, kNone},
      {12, 223, 276, 236, GDK_WINDOW_EDGE_SOUTH_WEST},
      {12, 221, 276, 236, kNone},
      // the bottom-right grip, 24 px square, takes in the card's own corner mark
      {262, 222, 276, 236, GDK_WINDOW_EDGE_SOUTH_EAST},
      {275, 235, 276, 236, GDK_WINDOW_EDGE_SOUTH_EAST},
      {252, 212, 276, 236, GDK_WINDOW_EDGE_SOUTH_EAST},
      {251.9, 222, 276, 236, kNone},
      {270, 211.9, 276, 236, GDK_WINDOW_EDGE_EAST},
      {258, 211.9, 276, 236, kNone},
      // inside, and outside the window
      {140, 100, 276, 236, kNone},
      {-1, 100, 276, 236, kNone},
      {276, 100, 276, 236, kNone},
      {140, 236, 276, 236, kNone},
      {140, -0.5, 276, 236, kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edge_at(c.x, c.y, c.width, c.height), c.edge) << c.x << ", " << c.y << " of " << c.width << "x" << c.height;
  }
}

TEST(EdgeAt, ZonesOfATinyWindowShrinkToItsHalves) {
  const Case cases[] = {
      // 20 by 10: corners meet in the middle, each point belongs to its nearest corner
      {9.9, 4.9, 20, 10, GDK_WINDOW_EDGE_NORTH_WEST},
      {10, 4.9, 20, 10, GDK_WINDOW_EDGE_NORTH_EAST},
      {9.9, 5, 20, 10, GDK_WINDOW_EDGE_SOUTH_WEST},
      {19, 9, 20, 10, GDK_WINDOW_EDGE_SOUTH_EAST},
      // 100 by 8: the top and bottom zones share the height; the sides away from the corners
      {50, 3.9, 100, 8, GDK_WINDOW_EDGE_NORTH},
      {50, 4, 100, 8, GDK_WINDOW_EDGE_SOUTH},
      {1, 4, 100, 8, GDK_WINDOW_EDGE_SOUTH_WEST},
      // 1 by 1
      {0, 0, 1, 1, GDK_WINDOW_EDGE_NORTH_WEST},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edge_at(c.x, c.y, c.width, c.height), c.edge) << c.x << ", " << c.y << " of " << c.width << "x" << c.height;
  }
}

TEST(EdgeAt, NoZoneForAnEmptyWindowOrAPointThatIsNoNumber) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(edge_at(0, 0, 0, 0), kNone);
  EXPECT_EQ(edge_at(0, 0, -5, 100), kNone);
  EXPECT_EQ(edge_at(0, 0, nan, 100), kNone);
  EXPECT_EQ(edge_at(nan, 0, 100, 100), kNone);
  EXPECT_EQ(edge_at(0, nan, 100, 100), kNone);
  EXPECT_EQ(edge_at(inf, 50, 100, 100), kNone);
  EXPECT_EQ(edge_at(-inf, 50, 100, 100), kNone);
}

TEST(EdgeAt, OtherZoneSizes) {
  const EdgeZones thin{2, 2};
  EXPECT_EQ(edge_at(1, 1, 100, 100, thin), GDK_WINDOW_EDGE_NORTH_WEST);
  EXPECT_EQ(edge_at(2, 1, 100, 100, thin), GDK_WINDOW_EDGE_NORTH);
  EXPECT_EQ(edge_at(3, 50, 100, 100, thin), kNone);
  // a corner smaller than the side's thickness is as large as the side
  const EdgeZones odd{10, 4};
  EXPECT_EQ(edge_at(9, 9, 100, 100, odd), GDK_WINDOW_EDGE_NORTH_WEST);
  EXPECT_EQ(edge_at(9, 50, 100, 100, odd), GDK_WINDOW_EDGE_WEST);
}

}  // namespace
}  // namespace varu
