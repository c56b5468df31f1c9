/*
 * Tracks a window's position, size and minimised state from its GTK signals, and reports changes
 * in physical pixels, which are the logical values times the widget's scale factor. Configure
 * events are compared against the last values kept in the entry's geometry, so only real changes
 * reach the host's emit and notify. The state handler keeps the minimised flag, and the unmap
 * handler deiconifies. monitor_of reads the monitor the window is on, in the same physical units.
 */
#include "host/window/window_geometry.h"

#include <algorithm>

#include "host/window/window_entry.h"
#include "host/window/window_services.h"

namespace varu {

// A null widget or a scale below one counts as 1, so sizes are never zeroed.
int scale_of(GtkWidget* widget) { return widget ? std::max(1, gtk_widget_get_scale_factor(widget)) : 1; }

namespace {

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  const WindowServices& services = *entry->services;
  WindowGeometry& last = entry->geometry;
  const int scale = scale_of(widget);
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  const int px = x * scale, py = y * scale, pw = event->width * scale, ph = event->height * scale;
  const std::string& label = entry->spec.label;
  // The first event always reports both, since the geometry starts at INT_MIN and -1. With scale
  // 2, a move to 100, 50 is kept and reported as 200, 100.
  if (px != last.x || py != last.y) {
    last.x = px;
    last.y = py;
    services.emit({WindowEvent::Kind::Moved, label, nullptr});
    services.notify(label, "window-moved", Json{{"x", px}, {"y", py}});
  }
  if (pw != last.width || ph != last.height) {
    last.width = pw;
    last.height = ph;
    services.emit({WindowEvent::Kind::Resized, label, nullptr});
    services.notify(label, "window-resized", Json{{"width", pw}, {"height", ph}});
  }
  // FALSE lets GTK's own handling of the event go on.
  return FALSE;
}

gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  entry->geometry.minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  // Only a change of the iconified bit sends the resize notice; it neither updates the stored size
  // nor emits an event.
  if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
    // A minimised window reports a resize, as the pages expect to watch for.
    const int scale = scale_of(widget);
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
    entry->services->notify(entry->spec.label, "window-resized", Json{{"width", w * scale}, {"height", h * scale}});
  }
  return FALSE;
}

void on_unmap(GtkWidget* widget, gpointer) {
  // GTK maps a window hidden while minimised as minimised again, and only
  // then lets a deiconify through: the page would see its window minimised
  // once more as it is shown, and hide it again. A hidden window comes back
  // as a normal one.
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED)) gtk_window_deiconify(GTK_WINDOW(widget));
}

}  // namespace

// The entry is passed by address to the handlers, so it must outlive the window's signals.
void follow_geometry(WindowEntry& entry) {
  g_signal_connect(entry.window, "configure-event", G_CALLBACK(on_configure), &entry);
  g_signal_connect(entry.window, "window-state-event", G_CALLBACK(on_window_state), &entry);
  g_signal_connect_after(entry.window, "unmap", G_CALLBACK(on_unmap), nullptr);
}

std::optional<MonitorInfo> monitor_of(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  // An unrealised window has no GdkWindow and falls back to the primary monitor, then to the first
  // one; with no monitors the result is empty.
  GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                                   : gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  GdkRectangle geometry{}, work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  MonitorInfo info;
  if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
  info.scale_factor = scale;
  info.x = geometry.x * scale;
  info.y = geometry.y * scale;
  info.width = geometry.width * scale;
  info.height = geometry.height * scale;
  info.work_x = work.x * scale;
  info.work_y = work.y * scale;
  info.work_width = work.width * scale;
  info.work_height = work.height * scale;
  return info;
}

}  // namespace varu
