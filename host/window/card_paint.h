#pragma once
// Painting of a card frame (card_frame.h) with cairo.
#include <cairo.h>

#include <cstdint>
#include <list>
#include <span>

#include "host/api/card_frame.h"
#include "host/base/glib_ptr.h"

namespace varu {

using SurfacePtr = GOwned<cairo_surface_t, cairo_surface_destroy>;
using CairoPtr = GOwned<cairo_t, cairo_destroy>;

// Adds the rounded rectangle x, y, w by h with corner radius r to the path.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);

// The card's shadow for a window of width by height (device pixels given by
// `scale`): an ARGB32 surface of the window's size, transparent inside the
// card, as CSS draws an outer box shadow. Kept for the last few sizes: most
// windows share a size, and a window being resized asks for many in turn.
class CardShadowCache {
 public:
  explicit CardShadowCache(CardFrame frame) : frame_(std::move(frame)) {}
  ~CardShadowCache();
  CardShadowCache(const CardShadowCache&) = delete;
  CardShadowCache& operator=(const CardShadowCache&) = delete;

  // Borrowed: valid until the next call.
  cairo_surface_t* get(int width, int height, int scale);
  const CardFrame& frame() const { return frame_; }

 private:
  struct Item {
    int width, height, scale;
    SurfacePtr surface;
  };
  static constexpr std::size_t kKept = 4;
  CardFrame frame_;
  std::list<Item> items_;  // most recent first
};

// Makes the shadow surface itself (what the cache holds).
cairo_surface_t* make_card_shadow(const CardFrame& frame, int width, int height, int scale);

// Turns an opaque picture of a card whose ground is `ground` (0xRRGGBB) into
// the card as it looks with that ground at `alpha`: every pixel keeps as much
// opacity as it needs to be told apart from the ground (the least that puts
// the colour it was drawn with in range), and the ground's share of it is
// made `alpha` opaque. A pixel of the bare ground comes out as the ground at
// `alpha`; black on the ground comes out opaque; a black overlay of opacity a
// comes out exactly as it would over a ground of opacity `alpha`. Pixels that
// lie whole inside one of `opaque` (what the page draws opaque over the
// ground) are left as they are; on a box's edge, its share of the pixel is. The surface is ARGB32 (premultiplied),
// changed in place.
struct OpaqueBox {
  // In the surface's units (its device scale applies); r rounds the corners.
  double x = 0, y = 0, w = 0, h = 0, r = 0;
  friend bool operator==(const OpaqueBox&, const OpaqueBox&) = default;
};
void unmix_ground(cairo_surface_t* surface, std::uint32_t ground, double alpha,
                  std::span<const OpaqueBox> opaque = {});

}  // namespace varu
