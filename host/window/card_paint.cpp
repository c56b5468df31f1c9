#include "host/window/card_paint.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace varu {

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
  r = std::clamp(r, 0.0, std::min(w, h) / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -std::numbers::pi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
  cairo_arc(cr, x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
}

namespace {

// A Gaussian blur of a coverage map of w by h, in place, as three box blurs
// along rows and then columns (each pass with running sums, so the cost does
// not grow with the blur). Outside the map there is no coverage.
void box_pass(std::vector<float>& map, int w, int h, bool rows, int radius, std::vector<float>& line) {
  const int lines = rows ? h : w, length = rows ? w : h;
  line.resize(length);
  const float scale = 1.0f / static_cast<float>(2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    float* first = rows ? &map[static_cast<std::size_t>(l) * w] : &map[l];
    const std::ptrdiff_t step = rows ? 1 : w;
    for (int i = 0; i < length; ++i) line[i] = first[i * step];
    double sum = 0;
    for (int i = 0; i <= std::min(radius, length - 1); ++i) sum += line[i];
    for (int i = 0; i < length; ++i) {
      first[i * step] = static_cast<float>(sum) * scale;
      if (i + radius + 1 < length) sum += line[i + radius + 1];
      if (i - radius >= 0) sum -= line[i - radius];
    }
  }
}

void gaussian_blur(std::vector<float>& map, int w, int h, double sigma) {
  // Three boxes whose variances add up to sigma squared.
  const double ideal = std::sqrt(4 * sigma * sigma + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const int of_lower = static_cast<int>(std::lround((12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) /
                                                    (-4.0 * lower - 4)));
  std::vector<float> line;
  for (int pass = 0; pass < 3; ++pass) {
    const int radius = ((pass < of_lower ? lower : upper) - 1) / 2;
    if (radius < 1) continue;
    box_pass(map, w, h, true, radius, line);
    box_pass(map, w, h, false, radius, line);
  }
}

}  // namespace

cairo_surface_t* make_card_shadow(const CardFrame& frame, int width, int height, int scale) {
  const int w = std::max(1, width * scale), h = std::max(1, height * scale);
  SurfacePtr out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  const CairoPtr owned_cr(cairo_create(out.get()));
  cairo_t* cr = owned_cr.get();
  cairo_scale(cr, scale, scale);
  const double m = frame.margin, cw = width - 2.0 * m, ch = height - 2.0 * m;
  // CSS paints the last shadow at the bottom.
  for (auto it = frame.shadows.rbegin(); it != frame.shadows.rend(); ++it) {
    const SurfacePtr owned_mask(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    cairo_surface_t* mask = owned_mask.get();
    {
      const CairoPtr mc(cairo_create(mask));
      cairo_scale(mc.get(), scale, scale);
      rounded_rect(mc.get(), m + it->x, m + it->y, cw, ch, frame.radius);
      cairo_fill(mc.get());
    }
    cairo_surface_flush(mask);
    const double sigma = it->blur / 2 * scale;
    if (sigma > 0.25) {
      const int stride = cairo_image_surface_get_stride(mask);
      unsigned char* data = cairo_image_surface_get_data(mask);
      std::vector<float> map(static_cast<std::size_t>(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) map[y * w + x] = data[y * stride + x] / 255.0f;
      gaussian_blur(map, w, h, sigma);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          data[y * stride + x] = static_cast<unsigned char>(std::lround(std::clamp(map[y * w + x], 0.0f, 1.0f) * 255));
      cairo_surface_mark_dirty(mask);
    }
    const std::uint32_t c = it->rgba;
    cairo_set_source_rgba(cr, (c >> 24 & 0xff) / 255.0, (c >> 16 & 0xff) / 255.0, (c >> 8 & 0xff) / 255.0,
                          (c & 0xff) / 255.0);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_scale(cr, scale, scale);
  }
  // An outer shadow never shows under its box.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  rounded_rect(cr, m, m, cw, ch, frame.radius);
  cairo_fill(cr);
  cairo_surface_flush(out.get());
  cairo_surface_set_device_scale(out.get(), scale, scale);
  return out.release();
}

CardShadowCache::~CardShadowCache() = default;

cairo_surface_t* CardShadowCache::get(int width, int height, int scale) {
  const auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& item) {
    return item.width == width && item.height == height && item.scale == scale;
  });
  if (it != items_.end()) {
    items_.splice(items_.begin(), items_, it);
    return items_.front().surface.get();
  }
  items_.push_front({width, height, scale, SurfacePtr(make_card_shadow(frame_, width, height, scale))});
  if (items_.size() > kKept) items_.pop_back();
  return items_.front().surface.get();
}

namespace {

// How much of the pixel x, y (device pixels) the box covers, from 0 to 1:
// the overlap of their rectangles, and in a rounded corner the distance of
// the pixel's centre from the arc.
double box_coverage(const OpaqueBox& b, int x, int y) {
  const double fx = std::clamp(std::min(x + 1.0, b.x + b.w) - std::max<double>(x, b.x), 0.0, 1.0);
  const double fy = std::clamp(std::min(y + 1.0, b.y + b.h) - std::max<double>(y, b.y), 0.0, 1.0);
  double c = fx * fy;
  const double r = std::clamp(b.r, 0.0, std::min(b.w, b.h) / 2);
  if (r > 0 && c > 0) {
    const double px = x + 0.5, py = y + 0.5;
    const double dx = px - std::clamp(px, b.x + r, b.x + b.w - r);
    const double dy = py - std::clamp(py, b.y + r, b.y + b.h - r);
    if (dx != 0 && dy != 0) c = std::min(c, std::clamp(r - std::hypot(dx, dy) + 0.5, 0.0, 1.0));
  }
  return c;
}

}  // namespace

void unmix_ground(cairo_surface_t* surface, std::uint32_t ground, double alpha, std::span<const OpaqueBox> opaque) {
  if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return;
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha >= 1) return;
  cairo_surface_flush(surface);
  const double g[3] = {(ground >> 16 & 0xff) / 255.0, (ground >> 8 & 0xff) / 255.0, (ground & 0xff) / 255.0};
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const std::uint32_t bare = 0xff000000u | (ground & 0xffffff);
  const auto to_byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  std::uint32_t bare_out = to_byte(alpha) << 24;
  for (int c = 0; c < 3; ++c) bare_out |= to_byte(g[c] * alpha) << (16 - 8 * c);
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(surface, &sx, &sy);
  std::vector<OpaqueBox> boxes;  // in device pixels
  for (const OpaqueBox& b : opaque) {
    if (b.w > 0 && b.h > 0) boxes.push_back({b.x * sx, b.y * sy, b.w * sx, b.h * sy, b.r * std::min(sx, sy)});
  }
  // The row's share of each pixel under a box, and the spans that were set.
  std::vector<double> covered(static_cast<std::size_t>(w), 0.0);
  std::vector<std::pair<int, int>> touched;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    touched.clear();
    for (const OpaqueBox& b : boxes) {
      if (y + 1 <= b.y || y >= b.y + b.h) continue;
      const int x0 = std::clamp(static_cast<int>(std::floor(b.x)), 0, w);
      const int x1 = std::clamp(static_cast<int>(std::ceil(b.x + b.w)), 0, w);
      for (int x = x0; x < x1; ++x) covered[x] = std::max(covered[x], box_coverage(b, x, y));
      touched.emplace_back(x0, x1);
    }
    for (int x = 0; x < w; ++x) {
      const double under = covered[x];
      if (under >= 1) continue;  // wholly the box's: as drawn
      const std::uint32_t p = row[x];
      std::uint32_t out = bare_out;
      if (p != bare) {
        // Pixels come opaque from the web view; one that is not is left alone.
        if ((p >> 24) != 0xff) continue;
        const double v[3] = {(p >> 16 & 0xff) / 255.0, (p >> 8 & 0xff) / 255.0, (p & 0xff) / 255.0};
        double a = 0;  // the least coverage of a colour in range that gives v over the ground
        for (int c = 0; c < 3; ++c) {
          if (v[c] < g[c]) a = std::max(a, (g[c] - v[c]) / g[c]);
          else if (v[c] > g[c]) a = std::max(a, (v[c] - g[c]) / (1 - g[c]));
        }
        a = std::min(a, 1.0);
        const double keep = (1 - a) * (1 - alpha);  // the share of the ground that becomes see-through
        out = to_byte(1 - keep) << 24;
        for (int c = 0; c < 3; ++c) out |= to_byte(v[c] - keep * g[c]) << (16 - 8 * c);
      }
      if (under > 0) {
        // A box's edge: its share as drawn, the rest as the card.
        std::uint32_t mixed = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const double mix = under * (p >> shift & 0xff) + (1 - under) * (out >> shift & 0xff);
          mixed |= static_cast<std::uint32_t>(std::lround(mix)) << shift;
        }
        out = mixed;
      }
      row[x] = out;
    }
    for (const auto& [x0, x1] : touched) std::fill(covered.begin() + x0, covered.begin() + x1, 0.0);
  }
  cairo_surface_mark_dirty(surface);
}

}  // namespace varu
