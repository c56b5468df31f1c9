#pragma once
// The desktop's text scale (GDK_DPI_SCALE, a larger Xft.dpi): GDK's screen
// resolution over 96 dpi. WebKit zooms every page by it, so a window sized in
// page pixels shows less of its page as the scale grows unless it grows too.
#include <gtk/gtk.h>

namespace varu {

// 1 where the resolution is unset or nonsensical.
double screen_text_scale(GdkScreen* screen);

// A length in page pixels grown by `scale` but kept within `room` (screen
// pixels of the work area), never made smaller than `length` itself: a
// window that does not fit at the scale is as large as the room allows.
double scaled_length(double length, double scale, double room);

}  // namespace varu
