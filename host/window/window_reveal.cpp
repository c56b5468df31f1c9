#include "host/window/window_reveal.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/base/glib_ptr.h"
#include "host/webview/page_scripts.h"
#include "host/webview/script_template.h"
#include "host/window/card_paint.h"

namespace varu {

namespace {

// Shapes the X window itself, behind GDK's back. GDK, knowing of no shape,
// draws the window as ever, so the web view paints and the window is drawn
// again the moment it is exposed; and a shape set through GDK on a window of
// an RGBA visual lets the window manager's frame show black for a moment as
// it maps (seen with openbox).
void set_shapes(GtkWidget* window, bool hidden) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return;
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  const Window xid = GDK_WINDOW_XID(gdk_window);
  for (int kind : {ShapeBounding, ShapeInput}) {
    if (hidden) {
      XShapeCombineRectangles(display, xid, kind, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    } else {
      XShapeCombineMask(display, xid, kind, 0, 0, None, ShapeSet);
    }
  }
  // A compositor that draws shadows draws one for the window's rectangle,
  // shaped or not; at no opacity it draws none.
  const Atom opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
  if (hidden) {
    const unsigned long none = 0;
    XChangeProperty(display, xid, opacity, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&none), 1);
  } else {
    XDeleteProperty(display, xid, opacity);
  }
}

}  // namespace

void keep_out_of_sight(GtkWidget* window) {
  gtk_widget_realize(window);
  set_shapes(window, true);
}

bool view_shows_anything(WebKitWebView* view) {
  GtkWidget* widget = GTK_WIDGET(view);
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  if (w <= 1 || h <= 1 || !gtk_widget_get_mapped(widget)) return false;
  const SurfacePtr owned(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  cairo_surface_t* image = owned.get();
  {
    const CairoPtr cr(cairo_create(image));
    gtk_widget_draw(widget, cr.get());
  }
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  bool drawn = false;
  // Every other pixel of every other row: a page's frame is never that thin.
  for (int y = 0; y < h && !drawn; y += 2) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w && !drawn; x += 2) drawn = (row[x] >> 24) != 0;
  }
  return drawn;
}

void bring_into_sight(GtkWidget* window) { set_shapes(window, false); }

void after_page_paints(WebKitWebView* view, std::function<void()> done) {
  auto* pending = std::make_unique<std::function<void()>>(std::move(done)).release();
  // Runs in the page's own world: the pages are the program's own, and a world
  // of its own would give every window a second set of script globals for as
  // long as it is open.
  const std::string body = function_call_body(page_scripts::next_frame_painted);
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void()>> pending(static_cast<std::function<void()>*>(data));
        // The value itself says nothing: that the call has ended is the news.
        GRef<JSCValue>::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        (*pending)();
      },
      pending);
}

}  // namespace varu
