// The card frame's pixels: its shadow on the margin and a see-through ground.
#include "host/window/card_paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

namespace varu {
namespace {

struct Rgba {
  int r, g, b, a;
};

std::uint32_t& at(cairo_surface_t* s, int x, int y) {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
}

Rgba unpack(std::uint32_t p) {
  return {static_cast<int>(p >> 16 & 0xff), static_cast<int>(p >> 8 & 0xff), static_cast<int>(p & 0xff),
          static_cast<int>(p >> 24)};
}

// What a colour `fg` of opacity `coverage` over the ground at `alpha` gives,
// premultiplied: the look the frame is to reproduce.
Rgba over_translucent(Rgba fg, double coverage, std::uint32_t ground, double alpha) {
  const int g[3] = {static_cast<int>(ground >> 16 & 0xff), static_cast<int>(ground >> 8 & 0xff),
                    static_cast<int>(ground & 0xff)};
  const int f[3] = {fg.r, fg.g, fg.b};
  int out[3];
  for (int c = 0; c < 3; ++c) out[c] = static_cast<int>(std::lround(f[c] * coverage + g[c] * alpha * (1 - coverage)));
  return {out[0], out[1], out[2], static_cast<int>(std::lround(255 * (coverage + alpha * (1 - coverage))))};
}

void expect_near(Rgba got, Rgba want, int tolerance, const char* what) {
  EXPECT_NEAR(got.r, want.r, tolerance) << what;
  EXPECT_NEAR(got.g, want.g, tolerance) << what;
  EXPECT_NEAR(got.b, want.b, tolerance) << what;
  EXPECT_NEAR(got.a, want.a, tolerance) << what;
}

TEST(UnmixGround, GivesTheLookOfAColourOverATranslucentGround) {
  constexpr std::uint32_t kYellow = 0xfef08a;
  struct Case {
    const char* what;
    Rgba fg;           // what is drawn on the ground
    double coverage;   // with which opacity
    double alpha;      // the ground's opacity asked for
    int tolerance;
  } cases[] = {
      {"bare ground at 70 %", {0, 0, 0, 255}, 0, 0.7, 1},
      {"bare ground at 30 %", {0, 0, 0, 255}, 0, 0.3, 1},
      {"black text stays opaque", {0, 0, 0, 255}, 1, 0.3, 1},
      {"antialiased black edge", {0, 0, 0, 255}, 0.4, 0.5, 2},
      {"a light black overlay (a hover, the word count bar)", {0, 0, 0, 255}, 0.08, 0.3, 2},
      {"white on the ground", {255, 255, 255, 255}, 1, 0.5, 1},
  };
  for (const auto& c : cases) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    const int g[3] = {0xfe, 0xf0, 0x8a};
    const int f[3] = {c.fg.r, c.fg.g, c.fg.b};
    std::uint32_t p = 0xff000000u;
    for (int ch = 0; ch < 3; ++ch)
      p |= static_cast<std::uint32_t>(std::lround(f[ch] * c.coverage + g[ch] * (1 - c.coverage))) << (16 - 8 * ch);
    at(s, 0, 0) = p;
    cairo_surface_mark_dirty(s);
    unmix_ground(s, kYellow, c.alpha);
    cairo_surface_flush(s);
    expect_near(unpack(at(s, 0, 0)), over_translucent(c.fg, c.coverage, kYellow, c.alpha), c.tolerance, c.what);
    cairo_surface_destroy(s);
  }
}

TEST(UnmixGround, DarkGreyTextKeepsMostOfItsOpacity) {
  // #333 on the yellow ground at 30 %: it cannot be told from black on a
  // lighter ground, so it keeps the least opacity that explains it, which
  // for a dark colour on a light ground is well above the ground's.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  at(s, 0, 0) = 0xff333333;
  cairo_surface_mark_dirty(s);
  unmix_ground(s, 0xfef08a, 0.3);
  cairo_surface_flush(s);
  EXPECT_GE(unpack(at(s, 0, 0)).a, 0.8 * 255);
  cairo_surface_destroy(s);
}

TEST(UnmixGround, LeavesAnOpaqueGroundAndOtherFormatsAlone) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  at(s, 0, 0) = 0xfffef08a;
  cairo_surface_mark_dirty(s);
  unmix_ground(s, 0xfef08a, 1);
  EXPECT_EQ(at(s, 0, 0), 0xfffef08au);
  cairo_surface_destroy(s);
  cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  unmix_ground(rgb, 0xfef08a, 0.5);  // not an ARGB picture: nothing to do, nothing broken
  cairo_surface_destroy(rgb);
}

TEST(UnmixGround, LeavesWhatLiesWholeInsideAnOpaqueBoxAsDrawn) {
  // A picture of bare ground (a menu's dot in the card's own colour looks
  // just so) with a box drawn opaque over it: inside the box the ground is
  // the box's, and stays opaque; around it the card turns see-through.
  constexpr std::uint32_t kGreen = 0xbbf7d0;
  const OpaqueBox box{10.5, 4, 20, 16, 4};  // in the surface's units
  enum Look { kAsDrawn, kCard, kEdge };
  struct Case {
    const char* what;
    double x, y;  // a point, in the surface's units
    Look look;
  } cases[] = {
      {"inside", 20, 12, kAsDrawn},
      {"inside, just within the straight left edge", 11.2, 12, kAsDrawn},
      {"outside", 5, 12, kCard},
      {"below", 20, 21, kCard},
      {"inside the box's corner but outside its rounded arc", 11.5, 4.3, kCard},
      {"inside the arc of the corner", 13, 6, kAsDrawn},
      {"on the top row, between the corners", 20, 4.2, kAsDrawn},
  };
  const Rgba card = over_translucent({0, 0, 0, 255}, 0, kGreen, 0.3);
  for (const int scale : {1, 2}) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40 * scale, 30 * scale);
    for (int y = 0; y < 30 * scale; ++y)
      for (int x = 0; x < 40 * scale; ++x) at(s, x, y) = 0xff000000u | kGreen;
    cairo_surface_mark_dirty(s);
    cairo_surface_set_device_scale(s, scale, scale);
    unmix_ground(s, kGreen, 0.3, std::span(&box, 1));
    cairo_surface_flush(s);
    for (const auto& c : cases) {
      const Rgba got = unpack(at(s, static_cast<int>(c.x * scale), static_cast<int>(c.y * scale)));
      if (c.look == kAsDrawn) expect_near(got, {0xbb, 0xf7, 0xd0, 255}, 0, c.what);
      else expect_near(got, card, 1, c.what);
    }
    // The left edge at 10.5: a pixel there half the box's, half the card's.
    if (scale == 1) expect_near(unpack(at(s, 10, 12)), over_translucent({0xbb, 0xf7, 0xd0, 255}, 0.5, kGreen, 0.3), 1, "half covered");
    // The arc's edge, in the corner: neither the box's whole nor the bare card.
    bool between = false;
    for (int x = 0; x < 4 * scale && !between; ++x) {
      const int a = unpack(at(s, static_cast<int>(10.5 * scale) + x, 4 * scale + x)).a;
      between = a > card.a + 2 && a < 253;
    }
    EXPECT_TRUE(between) << "the rounded corner's edge blends, scale " << scale;
    cairo_surface_destroy(s);
  }
}

const CardFrame kFrame{8, 8, {{0, 4, 16, 0x0000001f}, {0, 1, 4, 0x00000014}}};

TEST(CardShadow, FallsOnTheMarginAndNeverUnderTheCard) {
  cairo_surface_t* s = make_card_shadow(kFrame, 260, 220, 1);
  ASSERT_EQ(cairo_image_surface_get_width(s), 260);
  const auto alpha = [&](int x, int y) { return unpack(at(s, x, y)).a; };
  // inside the card, corners included just inside the arc: nothing
  for (auto [x, y] : {std::pair{130, 110}, {9, 110}, {245, 205}, {13, 13}}) EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  // the outer corner of the window, beyond the card's rounded corner: faint
  EXPECT_LT(alpha(0, 0), alpha(130, 2));
  // the offset puts more shadow below the card than above it
  EXPECT_GT(alpha(130, 215), alpha(130, 4));
  // the sides are even
  EXPECT_EQ(alpha(3, 110), alpha(256, 110));
  // at most the two shadows' alphas together (0x1f and 0x14 over each other)
  for (int x = 0; x < 260; ++x) EXPECT_LE(alpha(x, 216), 0x1f + 0x14);
  EXPECT_GT(alpha(130, 216), 0);
  // black: the colour channels are zero in every pixel
  EXPECT_EQ(unpack(at(s, 130, 216)).r, 0);
  cairo_surface_destroy(s);
}

TEST(CardShadow, ScaledForTheScreenAndKeptPerSize) {
  CardShadowCache cache(kFrame);
  cairo_surface_t* a = cache.get(260, 220, 2);
  EXPECT_EQ(cairo_image_surface_get_width(a), 520);
  EXPECT_EQ(cache.get(260, 220, 2), a) << "the same size is made once";
  cairo_surface_t* b = cache.get(300, 200, 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(cairo_image_surface_get_width(b), 300);
  for (int i = 0; i < 6; ++i) cache.get(200 + i, 200, 1);  // a resize: older sizes go
  EXPECT_EQ(cairo_image_surface_get_width(cache.get(260, 220, 1)), 260);
}

}  // namespace
}  // namespace varu
