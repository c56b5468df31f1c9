/*
 * Builds a GTK toplevel window, its page's content manager and its web view from a WindowSpec,
 * none of them shown. make_window applies the spec's title, size, minimum size, flags, position,
 * icon and transparency. When the spec asks, the sizes grow with the desktop's text scale, within
 * most of the primary monitor's work area. A saved position is first pulled onto a monitor that
 * shows it. make_page_content and make_web_view are independent: the caller hands the content
 * manager to make_web_view.
 */
#include "host/window/window_build.h"

#include <vector>

#include "host/webview/start_script.h"
#include "host/window/monitor_placement.h"
#include "host/window/text_scale.h"
#include "host/window/window_pixels.h"

namespace varu {

namespace {

// Gives an empty pixbuf unless the size is positive and the buffer holds exactly width*height*4
// bytes, e.g. 1024 bytes for a 16x16 icon. g_bytes_new copies the pixels, so the pixbuf does not
// depend on the image living on.
GRef<GdkPixbuf> pixbuf_from(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return {};
  }
  const GOwned<GBytes, g_bytes_unref> bytes(g_bytes_new(image.pixels.data(), image.pixels.size()));
  // Non-premultiplied RGBA, 8 bits per channel, rows packed with no padding (rowstride width*4).
  return GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                                                          image.height, image.width * 4));
}

// The monitors of the window's display, in logical pixels as GTK places windows.
std::vector<MonitorAreas> monitors_of(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  std::vector<MonitorAreas> monitors;
  // The monitor count is read once, before the loop.
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; i++) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle whole{}, work{};
    gdk_monitor_get_geometry(monitor, &whole);
    gdk_monitor_get_workarea(monitor, &work);
    monitors.push_back({{whole.x, whole.y, whole.width, whole.height}, {work.x, work.y, work.width, work.height}});
  }
  return monitors;
}

// A place no monitor shows (one saved on a monitor that is gone, beyond a
// smaller screen or another scale) would leave the window out of sight for
// good where no window manager pulls it in.
ScreenPoint on_a_monitor(GtkWidget* window, const WindowSpec& spec) {
  // Requires spec.x and spec.y to be set; make_window only calls this when both are.
  const ScreenRect wanted{to_pixels(*spec.x), to_pixels(*spec.y), to_size(spec.width), to_size(spec.height)};
  // When a monitor already shows the window, or there is no monitor, the window keeps the place
  // asked for.
  return place_on_monitor(wanted, monitors_of(window)).value_or(ScreenPoint{wanted.x, wanted.y});
}

// The room a window may take on its monitor: most of the work area, leaving
// the window manager space for the frame around it.
constexpr double kWorkAreaShare = 0.9;

struct Room {
  double scale = 1, width = 0, height = 0;
};

// Uses the primary monitor, else monitor 0. With neither, width and height stay 0, which
// scaled_length treats as no limit.
Room text_scale_room(GtkWidget* window) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  Room room{screen_text_scale(screen)};
  GdkDisplay* display = gdk_screen_get_display(screen);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (monitor) {
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    // E.g. a 1920-wide work area gives 1728; at scale 1.5 a 1200-wide window would grow to 1800
    // and is capped at 1728.
    room.width = area.width * kWorkAreaShare;
    room.height = area.height * kWorkAreaShare;
  }
  return room;
}

}  // namespace

GtkWidget* make_window(const WindowSpec& spec) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  Room room;
  // Without the spec's request, room keeps scale 1, so across and down return lengths unchanged.
  if (spec.size_follows_text_scale) room = text_scale_room(window);
  const auto across = [&](double length) { return scaled_length(length, room.scale, room.width); };
  const auto down = [&](double length) { return scaled_length(length, room.scale, room.height); };
  gtk_window_set_default_size(GTK_WINDOW(window), to_size(across(spec.width)), to_size(down(spec.height)));
  // Hints are set only when a minimum is given; the side left unset counts as 0.
  if (spec.min_width || spec.min_height) {
    GdkGeometry hints{};
    hints.min_width = to_pixels(across(spec.min_width.value_or(0)));
    hints.min_height = to_pixels(down(spec.min_height.value_or(0)));
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(GTK_WINDOW(window), spec.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), spec.decorations);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), spec.skip_taskbar);
  gtk_window_set_keep_above(GTK_WINDOW(window), spec.always_on_top);
  gtk_window_set_accept_focus(GTK_WINDOW(window), TRUE);
  // Centering wins over an explicit position. A position with only one of x and y is ignored.
  if (spec.center) {
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  } else if (spec.x && spec.y) {
    const ScreenPoint at = on_a_monitor(window, spec);
    gtk_window_move(GTK_WINDOW(window), at.x, at.y);
  }
  if (spec.icon) {
    // An icon that fails pixbuf_from's checks is silently dropped.
    if (const auto icon = pixbuf_from(*spec.icon)) gtk_window_set_icon(GTK_WINDOW(window), icon.get());
  }
  // Without an RGBA visual the window keeps its default visual but is still app-paintable.
  if (spec.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
      gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
  }
  return window;
}

GRef<WebKitUserContentManager> make_page_content(const std::string& invoke_key, const std::string& label) {
  auto content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const char* const allow[] = {"varu://localhost/*", nullptr};
  // Scripts are added, and so run at document start, in this order: the IPC script first.
  for (const auto& source : {ipc_start_script(invoke_key, label), alert_start_script(), tooltip_watch_script()}) {
    const GOwned<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
    webkit_user_content_manager_add_script(content.get(), script.get());
  }
  return content;
}

WebKitWebView* make_web_view(WebKitUserContentManager* content, const WebViewOrigin& origin) {
  // With a related view, no web-context is passed; the view shares the related view's web process,
  // and origin.context is not used.
  GObject* object = origin.related
      ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", origin.related, "user-content-manager", content,
                              "settings", origin.settings, "is-controlled-by-automation", origin.automation, nullptr))
      : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", origin.context, "user-content-manager", content,
                              "settings", origin.settings, "is-controlled-by-automation", origin.automation,
                              nullptr));
  // Returned floating, unowned until a container takes it.
  return WEBKIT_WEB_VIEW(object);
}

}  // namespace varu
