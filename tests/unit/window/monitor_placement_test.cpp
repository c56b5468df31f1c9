/*
 * Checks place_on_monitor, which leaves a window alone while enough of it shows on some monitor.
 * Otherwise it returns a new top-left point that brings the window whole into the nearest work
 * area, or into the monitor's whole area when the work area is empty. A window counts as shown
 * with at least 40 px inside a monitor edge, or all of it when it is narrower than that. With no
 * monitors it gives no point.
 */
#include "host/window/monitor_placement.h"

#include <gtest/gtest.h>

#include <string>

namespace varu {
namespace {

// A 1920 x 1080 monitor with a 30 px panel on top, and a second one of
// 1280 x 1024 to its right.
const MonitorAreas kLeft{{0, 0, 1920, 1080}, {0, 30, 1920, 1050}};
// Its work area is its whole area, and it ends at y 1024, which the lower-monitor case uses: 1024
// - 220 gives 804.
const MonitorAreas kRight{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}};

struct Case {
  std::string what;
  ScreenRect window;
  std::vector<MonitorAreas> monitors;
  std::optional<ScreenPoint> place;
};

TEST(PlaceOnMonitor, LeavesAShownWindowAndBringsAnUnseenOneToTheNearestWorkArea) {
  const Case cases[] = {
      {"inside a monitor: stays", {100, 100, 260, 220}, {kLeft}, std::nullopt},
      {"on the second monitor: stays", {2500, 500, 260, 220}, {kLeft, kRight}, std::nullopt},
      {"across both monitors: stays", {1800, 100, 260, 220}, {kLeft, kRight}, std::nullopt},
      {"40 px still on the right edge: stays", {1880, 100, 260, 220}, {kLeft}, std::nullopt},
      {"39 px on the right edge: comes in whole", {1881, 100, 260, 220}, {kLeft}, ScreenPoint{1660, 100}},
      {"under the top panel only: stays", {100, 0, 260, 220}, {kLeft}, std::nullopt},
      {"the second monitor gone: to the right edge of the first", {2500, 500, 260, 220}, {kLeft},
       ScreenPoint{1660, 500}},
      {"below a smaller screen: to its bottom", {300, 1500, 260, 220}, {{{0, 0, 800, 600}, {0, 0, 800, 600}}},
       ScreenPoint{300, 380}},
      {"far up and left: below the panel, at the left", {-5000, -5000, 260, 220}, {kLeft, kRight},
       ScreenPoint{0, 30}},
      {"beyond the second monitor: onto it, not the first", {4000, 300, 260, 220}, {kLeft, kRight},
       ScreenPoint{2940, 300}},
      {"below the second, lower monitor: onto its bottom", {2000, 1030, 260, 220}, {kLeft, kRight},
       ScreenPoint{2000, 804}},
      {"larger than the work area: its corner at the work area's", {3000, 2000, 2500, 1500}, {kLeft},
       ScreenPoint{0, 30}},
      {"a monitor without a work area: its whole area", {900, 900, 100, 100}, {{{0, 0, 800, 600}, {}}},
       ScreenPoint{700, 500}},
      {"no monitor to go by: stays", {5000, 5000, 260, 220}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place_on_monitor(c.window, c.monitors), c.place) << c.what;
  }
}

TEST(PlaceOnMonitor, CountsASmallWindowShownWhole) {
  // A window narrower than the span counts as shown when all of it is.
  EXPECT_EQ(place_on_monitor({1900, 100, 20, 20}, {kLeft}), std::nullopt);
  // 1901 + 20 reaches 1921, so only 19 px show; the window moves to 1920 - 20 = 1900.
  EXPECT_EQ(place_on_monitor({1901, 100, 20, 20}, {kLeft}), (ScreenPoint{1900, 100}));
}

}  // namespace
}  // namespace varu
