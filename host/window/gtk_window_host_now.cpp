// The window host's operations for the event-loop thread: done at once, and
// the windows as they are now.
#include "host/window/gtk_window_host.h"

#include "host/window/frame_input.h"
#include "host/window/page_reveal.h"
#include "host/window/window_entry.h"
#include "host/window/window_geometry.h"

namespace varu {

// Looks the label up through made, as most methods here do; web_view, is_minimized and evaluate
// read entries_ directly instead.
GtkWindow* GtkWindowHost::gtk_window(const std::string& label) {
  auto entry = made(label);
  // Null when made finds no entry for the label.
  return entry ? GTK_WINDOW(entry->window) : nullptr;
}

WebKitWebView* GtkWindowHost::web_view(const std::string& label) {
  auto entry = entries_.find(label);
  return entry ? entry->view : nullptr;
}

bool GtkWindowHost::has_window(const std::string& label) { return made(label) != nullptr; }

// The result only says an entry was found: show_window may keep a window out of sight until its
// page has painted, so true does not mean it is on screen yet.
bool GtkWindowHost::show_now(const std::string& label) {
  auto entry = made(label);
  if (entry) show_window(*entry);
  return entry != nullptr;
}

bool GtkWindowHost::hide_now(const std::string& label) {
  auto entry = made(label);
  if (entry) gtk_widget_hide(entry->window);
  return entry != nullptr;
}

bool GtkWindowHost::set_always_on_top_now(const std::string& label, bool on_top) {
  auto entry = made(label);
  if (entry) gtk_window_set_keep_above(GTK_WINDOW(entry->window), on_top);
  return entry != nullptr;
}

bool GtkWindowHost::set_title(const std::string& label, const std::string& title) {
  auto entry = made(label);
  if (entry) gtk_window_set_title(GTK_WINDOW(entry->window), title.c_str());
  return entry != nullptr;
}

// Answers from the entry's stored geometry rather than asking GTK, unlike the other is_ queries.
bool GtkWindowHost::is_minimized(const std::string& label) {
  auto entry = entries_.find(label);
  return entry && entry->geometry.minimized;
}

bool GtkWindowHost::is_maximized(const std::string& label) {
  auto entry = made(label);
  return entry && gtk_window_is_maximized(GTK_WINDOW(entry->window));
}

bool GtkWindowHost::is_visible(const std::string& label) {
  auto entry = made(label);
  return entry && gtk_widget_get_visible(entry->window);
}

bool GtkWindowHost::is_focused(const std::string& label) {
  auto entry = made(label);
  return entry && gtk_window_is_active(GTK_WINDOW(entry->window));
}

// With no entry, scale_of is handed a null window.
int GtkWindowHost::scale_factor(const std::string& label) {
  auto entry = made(label);
  return scale_of(entry ? entry->window : nullptr);
}

std::optional<std::string> GtkWindowHost::title(const std::string& label) {
  auto entry = made(label);
  if (!entry) return std::nullopt;
  const char* title = gtk_window_get_title(GTK_WINDOW(entry->window));
  return std::string(title ? title : "");
}

// GTK reports the size in logical pixels; multiplying by the window's scale gives device pixels,
// e.g. 800x600 at scale 2 is 1600x1200.
std::optional<GtkWindowHost::Size> GtkWindowHost::size(const std::string& label) {
  auto entry = made(label);
  if (!entry) return std::nullopt;
  const int scale = scale_of(entry->window);
  int w = 0, h = 0;
  gtk_window_get_size(GTK_WINDOW(entry->window), &w, &h);
  return Size{w * scale, h * scale};
}

// The same logical-to-device conversion as size: (100, 50) at scale 2 becomes (200, 100).
std::optional<GtkWindowHost::Point> GtkWindowHost::position(const std::string& label) {
  auto entry = made(label);
  if (!entry) return std::nullopt;
  const int scale = scale_of(entry->window);
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(entry->window), &x, &y);
  return Point{x * scale, y * scale};
}

std::optional<MonitorInfo> GtkWindowHost::current_monitor(const std::string& label) {
  auto entry = made(label);
  return entry ? monitor_of(entry->window) : std::nullopt;
}

bool GtkWindowHost::start_dragging(const std::string& label) {
  auto entry = made(label);
  return entry && varu::start_dragging(*entry);
}

// A window that is not resizable is left alone and reports false; true means a maximize or
// unmaximize was requested.
bool GtkWindowHost::toggle_maximize(const std::string& label) {
  auto entry = made(label);
  if (!entry || !entry->spec.resizable) return false;
  // Chooses the opposite of the current state, so two calls in a row return the window to where it
  // was.
  if (gtk_window_is_maximized(GTK_WINDOW(entry->window))) {
    gtk_window_unmaximize(GTK_WINDOW(entry->window));
  } else {
    gtk_window_maximize(GTK_WINDOW(entry->window));
  }
  return true;
}

// Fire and forget: with no cancellable and no callback, the script's result and any error are
// dropped. A missing entry or view is a silent no-op.
void GtkWindowHost::evaluate(const std::string& label, const std::string& script) {
  auto entry = entries_.find(label);
  if (!entry || !entry->view) return;
  webkit_web_view_evaluate_javascript(entry->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// Only entries made returns are passed on to the reveal logic.
void GtkWindowHost::reveal_when_painted(const std::string& label) {
  if (auto entry = made(label)) varu::reveal_when_painted(*entry);
}

// Goes label by label through gtk_window, so labels without a window are skipped. The window is
// hidden directly rather than through hide_now.
void GtkWindowHost::hide_all() {
  for (const auto& label : labels()) {
    if (GtkWindow* window = gtk_window(label)) gtk_widget_hide(GTK_WIDGET(window));
  }
}

}  // namespace varu
