#include "host/window/frame_input.h"

#include <cstdlib>

#include "host/window/window_edges.h"
#include "host/window/window_entry.h"

namespace varu {

namespace {

constexpr GdkModifierType kAnyButton = static_cast<GdkModifierType>(
    GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK);

// The edge a press or motion at x, y of `event_window` would resize the
// window from: only on a resizable frameless window that is not maximised.
std::optional<GdkWindowEdge> resize_edge(const WindowEntry& entry, GdkWindow* event_window, double x, double y) {
  if (!entry.window || !entry.view || !entry.spec.resizable || entry.spec.decorations) return std::nullopt;
  GtkWidget* view = GTK_WIDGET(entry.view);
  GdkWindow* toplevel = gtk_widget_get_window(entry.window);
  if (!event_window || !toplevel) return std::nullopt;
  if (event_window == gtk_widget_get_window(view)) {
    // The view may be inset by a card's margin: the zones are the window's.
    GtkAllocation at{};
    gtk_widget_get_allocation(view, &at);
    x += at.x;
    y += at.y;
  } else if (event_window != toplevel) {
    return std::nullopt;
  }
  // A maximised or full-screen window has no edges to pull.
  if (gdk_window_get_state(toplevel) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return std::nullopt;
  // In the event's logical pixels.
  return edge_at(x, y, gtk_widget_get_allocated_width(entry.window), gtk_widget_get_allocated_height(entry.window));
}

bool past_drag_threshold(GtkWidget* widget, const GdkPoint& from, double x, double y) {
  int threshold = 8;
  g_object_get(gtk_widget_get_settings(widget), "gtk-dnd-drag-threshold", &threshold, nullptr);
  return std::abs(x - from.x) > threshold || std::abs(y - from.y) > threshold;
}

void begin_move_drag(WindowEntry& entry, guint32 time) {
  const GdkPoint from = *entry.input.drag_from;
  entry.input.drag_from.reset();
  gtk_window_begin_move_drag(GTK_WINDOW(entry.window), 1, from.x, from.y, time);
}

gboolean on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  FrameInput& input = entry->input;
  if (input.drag_from) {
    if (!(event->state & GDK_BUTTON1_MASK)) {
      input.drag_from.reset();  // let go without moving: it was a click
    } else if (past_drag_threshold(widget, *input.drag_from, event->x_root, event->y_root)) {
      begin_move_drag(*entry, event->time);
      return TRUE;
    }
  }
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window || (event->state & kAnyButton)) return FALSE;  // a drag inside the page goes on as it is
  const auto edge = resize_edge(*entry, event->window, event->x, event->y);
  GdkCursor* shown = gdk_window_get_cursor(window);
  if (!edge) {
    if (input.hover_edge) {
      // Put the page's cursor back, unless the page has set another meanwhile.
      if (shown == input.edge_cursor.get()) gdk_window_set_cursor(window, input.page_cursor.get());
      input.hover_edge.reset();
      input.edge_cursor = {};
      input.page_cursor = {};
    }
    return FALSE;
  }
  // The web view sets its cursor a moment after each motion it saw, so one
  // that arrives late may replace the zone's: it becomes the one to put back,
  // and the zone's cursor shows again.
  if (!input.hover_edge || shown != input.edge_cursor.get()) input.page_cursor = GRef<GdkCursor>::retain(shown);
  if (!input.edge_cursor || input.hover_edge != edge) {
    input.edge_cursor =
        GRef<GdkCursor>::adopt(gdk_cursor_new_from_name(gdk_window_get_display(window), edge_cursor_name(*edge)));
  }
  input.hover_edge = edge;
  if (gdk_window_get_cursor(window) != input.edge_cursor.get()) gdk_window_set_cursor(window, input.edge_cursor.get());
  return TRUE;  // the page sees no motion over the zone, and so sets no cursor of its own there
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  if (event->button == 1) {
    if (const auto edge = resize_edge(*entry, event->window, event->x, event->y)) {
      // The window manager resizes from here on; the geometry hints keep the
      // minimum size, and configure-event reports the new size as ever. A
      // double press in the zone only ends here.
      if (event->type == GDK_BUTTON_PRESS) {
        gtk_window_begin_resize_drag(GTK_WINDOW(entry->window), *edge, 1, static_cast<int>(event->x_root),
                                     static_cast<int>(event->y_root), event->time);
      }
      return TRUE;
    }
  }
  entry->input.drag_from.reset();
  entry->input.last_press.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  return FALSE;
}

}  // namespace

void follow_frame_input(WindowEntry& entry) {
  // Both run before the web view's own handlers, so a resize zone keeps its
  // presses and motions from the page.
  g_signal_connect(entry.view, "button-press-event", G_CALLBACK(on_button_press), &entry);
  g_signal_connect(entry.view, "motion-notify-event", G_CALLBACK(on_motion), &entry);
  if (entry.spec.card) {
    // The margin around an inset view is the window's own.
    gtk_widget_add_events(entry.window, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
    g_signal_connect(entry.window, "button-press-event", G_CALLBACK(on_button_press), &entry);
    g_signal_connect(entry.window, "motion-notify-event", G_CALLBACK(on_motion), &entry);
  }
}

bool start_dragging(WindowEntry& entry) {
  if (!entry.window) return false;
  GdkWindow* window = gtk_widget_get_window(entry.window);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(entry.window));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!window || !pointer) return false;
  // The request comes after the press went through the page, often after the
  // button is already up: a window manager's move started then would follow
  // the pointer until the next click, and swallow it. The X server's button
  // state decides: a press already released was a click.
  GdkModifierType mask{};
  double x = 0, y = 0;
  gdk_window_get_device_position_double(gdk_screen_get_root_window(gdk_window_get_screen(window)), pointer, &x, &y,
                                        &mask);
  FrameInput& input = entry.input;
  input.drag_from.reset();
  if (!(mask & GDK_BUTTON1_MASK)) return false;
  // Held now, it may still be let go before the window manager has grabbed
  // the pointer; a motion with the button held is a drag for certain.
  GdkPoint from{static_cast<int>(x), static_cast<int>(y)};
  if (input.last_press && input.last_press->button.button == 1) {
    from = {static_cast<int>(input.last_press->button.x_root), static_cast<int>(input.last_press->button.y_root)};
  }
  input.drag_from = from;
  if (past_drag_threshold(entry.window, from, x, y)) begin_move_drag(entry, GDK_CURRENT_TIME);
  return true;
}

}  // namespace varu
