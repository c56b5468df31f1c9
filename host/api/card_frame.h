#pragma once
// What a transparent frameless window draws around and under its page on a
// composited screen: the page's card fills an opaque web view inset by
// `margin`, and the window paints the card's shadow on the margin, rounds the
// card's corners and, for a card that lets the desktop show through, turns the
// card's colour into that much transparency. Plain data; see card_paint.h.
#include <cstdint>
#include <vector>

namespace varu {

struct CardShadow {
  double x = 0, y = 0;  // offset, logical pixels
  double blur = 0;      // blur radius as CSS gives it (twice the Gaussian sigma)
  std::uint32_t rgba = 0;  // 0xRRGGBBAA
  bool operator==(const CardShadow&) const = default;
};

struct CardFrame {
  int margin = 0;  // logical pixels on every side
  double radius = 0;
  std::vector<CardShadow> shadows;  // the first one is on top, as in CSS
  bool operator==(const CardFrame&) const = default;
};

}  // namespace varu
