/*
 * Rasterizes the note icon one pixel at a time into a size-by-size RGBA buffer. Each pixel centre
 * is tested against a rounded square inset by 9% of the size, a folded bottom-right corner and
 * three text lines. Later tests paint over earlier ones.
 */
#include "manifest/icons.h"

#include <algorithm>
#include <cmath>

namespace varu {
namespace {

struct Rgba {
  std::uint8_t r, g, b, a;
};

constexpr Rgba kPaper{0xfd, 0xe0, 0x47, 0xff};
constexpr Rgba kFold{0xca, 0x8a, 0x04, 0xff};
constexpr Rgba kLine{0x78, 0x71, 0x6c, 0xff};
constexpr Rgba kClear{0, 0, 0, 0};

}  // namespace

RgbaImage draw_note_icon(int size) {
  // The buffer holds four bytes per pixel, with rows from top to bottom, in the R, G, B, A order
  // written at the end of the loop.
  RgbaImage image{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  const double s = size;
  const double margin = s * 0.09, radius = s * 0.16, fold = s * 0.30;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double left = margin, top = margin, right = s - margin, bottom = s - margin;
      Rgba c = kClear;
      const bool inside = px >= left && px <= right && py >= top && py <= bottom;
      if (inside) {
        // Rounded corners on three sides; the bottom-right corner is folded.
        const double cx = std::clamp(px, left + radius, right - radius);
        const double cy = std::clamp(py, top + radius, bottom - radius);
        // The bottom-right corner is kept square at this step, and the diagonal fold test below
        // cuts it instead of rounding it.
        const bool in_round = std::hypot(px - cx, py - cy) <= radius || (px > right - radius && py > bottom - radius);
        const double d = (right - px) + (bottom - py);  // distance to the folded corner along the diagonal
        if (in_round && d >= fold) c = kPaper;
        // The flap is the band where d lies between half the fold and the fold; beyond it, the
        // corner stays clear. At size 32, right is 29.12 and fold is 9.6, so the centre (28.5,
        // 28.5) has d of 1.24 and stays clear, while a d of 6 is flap.
        if (d < fold && d >= fold * 0.5 && px <= right && py <= bottom) c = kFold;
        const double line_w = std::max(1.0, s * 0.07);
        for (const double ly : {0.33, 0.50, 0.67}) {
          const double line_right = ly > 0.6 ? 0.55 : 0.75;
          // Lines paint only over pixels already coloured, since c.a must be nonzero. The line at
          // 0.67 stops at 0.55 of the width, and the other two stop at 0.75.
          if (std::abs(py - s * ly) <= line_w / 2 && px >= s * 0.24 && px <= s * line_right && c.a) c = kLine;
        }
      }
      auto* p = &image.pixels[(static_cast<std::size_t>(y) * size + x) * 4];
      p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
    }
  }
  return image;
}

}  // namespace varu
