#pragma once
// A transparent window on a screen that may or may not be composited: its
// view's settings and start script follow the screen, the window is cleared
// before each draw, and a card's window paints the card's frame around an
// opaque view (see card_frame.h).
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/api/card_frame.h"
#include "host/base/glib_ptr.h"
#include "host/window/card_paint.h"

namespace varu {

struct WindowEntry;

struct CompositingState {
  // The start script telling the page whether the screen is composited;
  // replaced when that changes.
  GOwned<WebKitUserScript, webkit_user_script_unref> script;
  // A card window on a composited screen: its web view is inset by the
  // card's margin, and the window draws the frame.
  bool framed = false;
  // The page's card background as it last reported it.
  std::uint32_t ground = 0xffffff;
  double ground_alpha = 1;
  // What the page draws opaque over its card, in the view's coordinates.
  std::vector<OpaqueBox> opaque;
};

// The shadows of the card frames in use, one cache for each.
class CardShadows {
 public:
  CardShadowCache& of(const CardFrame& frame);

 private:
  std::vector<std::unique_ptr<CardShadowCache>> caches_;
};

// Makes the entry's window and view follow the screen's compositing, now
// and whenever it changes. For transparent windows, before the view is
// placed in its window.
void follow_compositing(WindowEntry& entry);

}  // namespace varu
