#include "host/webview/caret_blink.h"

#include <webkit2/webkit2.h>

#include <climits>
#include <string>
#include <string_view>

#include "host/base/glib_ptr.h"
#include "host/webview/page_scripts.h"

namespace varu {
namespace {

constexpr const char* kBlink = "gtk-cursor-blink";
constexpr const char* kBlinkTime = "gtk-cursor-blink-time";
constexpr const char* kBlinkTimeout = "gtk-cursor-blink-timeout";

// Half of it is the time between two blinks: about six days. (GTK's own
// text fields multiply it by two, which must stay within an int.)
constexpr int kNeverBlinkTimeMs = INT_MAX / 2;

// After a key or click the caret is restarted this much later, once the
// input itself has reached the page.
constexpr guint kRestartAfterInputMs = 100;

// The web view that has the keyboard focus in the active window, if any.
WebKitWebView* focused_web_view() {
  GList* windows = gtk_window_list_toplevels();
  WebKitWebView* found = nullptr;
  for (GList* it = windows; it && !found; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    if (!gtk_window_is_active(window)) continue;
    GtkWidget* focus = gtk_window_get_focus(window);
    if (focus && WEBKIT_IS_WEB_VIEW(focus)) found = WEBKIT_WEB_VIEW(focus);
  }
  g_list_free(windows);
  return found;
}

void restart_focused_caret() {
  if (WebKitWebView* view = focused_web_view()) {
    const std::string_view script = page_scripts::caret_restart;
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

// GTK no longer reports the desktop's changes of a setting the program set
// itself, so they are read from the display's own settings.
bool desktop_turned_blink_on() {
  GdkScreen* screen = gdk_screen_get_default();
  GValue value = G_VALUE_INIT;
  g_value_init(&value, G_TYPE_BOOLEAN);
  const bool on = screen && gdk_screen_get_setting(screen, kBlink, &value) && g_value_get_boolean(&value);
  g_value_unset(&value);
  return on;
}

}  // namespace

std::string caret_restart_script() { return std::string(page_scripts::caret_restart); }

std::string caret_restart_after_resize_script() {
  constexpr std::string_view kMarker = "/* $CARET_RESTART_SCRIPT$ */";
  std::string script(page_scripts::caret_restart_after_resize);
  if (const auto at = script.find(kMarker); at != std::string::npos) {
    script.replace(at, kMarker.size(), page_scripts::caret_restart);
  }
  return script;
}

CaretBlink::CaretBlink() : settings_(gtk_settings_get_default()) {
  if (!settings_) return;
  read_desktop();
  const char* watched[] = {kBlink, kBlinkTime, kBlinkTimeout};
  for (int i = 0; i < 3; ++i) {
    GCharPtr detail(g_strconcat("notify::", watched[i], nullptr));
    notify_ids_[i] = g_signal_connect(settings_, detail.get(), G_CALLBACK(on_desktop_changed), this);
  }
  // What GTK's text widgets count as the user being active. One hook on each
  // signal sees it on every widget, also those made later.
  gpointer widget_class = g_type_class_ref(GTK_TYPE_WIDGET);
  const char* inputs[] = {"key-press-event", "button-press-event", "focus-in-event"};
  for (int i = 0; i < 3; ++i) {
    hooks_[i].signal = g_signal_lookup(inputs[i], GTK_TYPE_WIDGET);
    if (hooks_[i].signal) hooks_[i].id = g_signal_add_emission_hook(hooks_[i].signal, 0, on_input, this, nullptr);
  }
  g_type_class_unref(widget_class);
  apply_desktop();
}

CaretBlink::~CaretBlink() {
  for (const Hook& hook : hooks_) {
    if (hook.id) g_signal_remove_emission_hook(hook.signal, hook.id);
  }
  if (!settings_) return;
  for (gulong id : notify_ids_) {
    if (id) g_signal_handler_disconnect(settings_, id);
  }
  if (solid_) {
    applying_ = true;
    gtk_settings_reset_property(settings_, kBlink);
    gtk_settings_reset_property(settings_, kBlinkTime);
  }
}

void CaretBlink::read_desktop() {
  gboolean blinks = TRUE;
  gint timeout = 10;
  g_object_get(settings_, kBlink, &blinks, kBlinkTimeout, &timeout, nullptr);
  desktop_blinks_ = blinks;
  desktop_timeout_s_ = timeout;
}

// The desktop's values are in force; keep them unless they say "no blink".
void CaretBlink::apply_desktop() {
  last_input_us_ = g_get_monotonic_time();
  if (!desktop_blinks_) {
    hold_solid();
  } else {
    arm_timer(static_cast<guint>(desktop_timeout_s_));
  }
}

void CaretBlink::arm_timer(guint seconds) {
  if (timer_) return;
  timer_ = GSourceGuard(g_timeout_add_seconds(seconds, on_timeout, this));
}

void CaretBlink::hold_solid() {
  timer_ = {};
  applying_ = true;
  g_object_set(settings_, kBlink, TRUE, kBlinkTime, kNeverBlinkTimeMs, nullptr);
  applying_ = false;
  solid_ = true;
  restart_focused_caret();
}

void CaretBlink::follow_desktop() {
  applying_ = true;
  gtk_settings_reset_property(settings_, kBlink);
  gtk_settings_reset_property(settings_, kBlinkTime);
  applying_ = false;
  solid_ = false;
  read_desktop();
}

void CaretBlink::user_active() {
  last_input_us_ = g_get_monotonic_time();
  if (!solid_) {
    arm_timer(static_cast<guint>(desktop_timeout_s_));
    return;
  }
  if (!desktop_blinks_ && !desktop_turned_blink_on()) return;
  follow_desktop();
  if (!desktop_blinks_) {
    hold_solid();
    return;
  }
  // The caret may not move with this input; start its blink again.
  if (!restart_timer_) restart_timer_ = GSourceGuard(g_timeout_add(kRestartAfterInputMs, on_restart, this));
  arm_timer(static_cast<guint>(desktop_timeout_s_));
}

gboolean CaretBlink::on_input(GSignalInvocationHint*, guint, const GValue*, gpointer data) {
  static_cast<CaretBlink*>(data)->user_active();
  return TRUE;  // stay hooked
}

gboolean CaretBlink::on_restart(gpointer data) {
  static_cast<CaretBlink*>(data)->restart_timer_.release();
  restart_focused_caret();
  return G_SOURCE_REMOVE;
}

gboolean CaretBlink::on_timeout(gpointer data) {
  auto* self = static_cast<CaretBlink*>(data);
  self->timer_.release();
  const gint64 idle_us = g_get_monotonic_time() - self->last_input_us_;
  const gint64 timeout_us = static_cast<gint64>(self->desktop_timeout_s_) * G_USEC_PER_SEC;
  if (idle_us < timeout_us) {
    // Input came meanwhile: wait out the rest from the last one.
    self->arm_timer(static_cast<guint>((timeout_us - idle_us + G_USEC_PER_SEC - 1) / G_USEC_PER_SEC));
  } else {
    self->hold_solid();
  }
  return G_SOURCE_REMOVE;
}

void CaretBlink::on_desktop_changed(GObject*, GParamSpec*, gpointer data) {
  auto* self = static_cast<CaretBlink*>(data);
  if (self->applying_) return;
  // A change from the desktop: its values count again from now.
  const bool was_solid = self->solid_;
  if (was_solid) {
    self->follow_desktop();  // reads the desktop's values too
  } else {
    self->read_desktop();
  }
  self->timer_ = {};
  self->apply_desktop();
  if (was_solid && !self->solid_) restart_focused_caret();
}

}  // namespace varu
