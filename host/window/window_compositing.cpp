#include "host/window/window_compositing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/webview/start_script.h"
#include "host/webview/caret_blink.h"
#include "host/window/window_entry.h"
#include "host/window/window_geometry.h"
#include "host/window/window_services.h"

namespace varu {

CardShadowCache& CardShadows::of(const CardFrame& frame) {
  for (auto& cache : caches_) {
    if (cache->frame() == frame) return *cache;
  }
  return *caches_.emplace_back(std::make_unique<CardShadowCache>(frame));
}

namespace {

// The web view's settings and its page's start script for the screen's
// compositing.
void apply_compositing(WindowEntry& entry, bool composited) {
  const bool card = entry.spec.card.has_value();
  CompositingState& state = entry.compositing;
  state.framed = composited && card;
  // A framed card is opaque in its web view: the software path draws it
  // right. Only a transparent page on a composited screen needs WebKit's
  // accelerated path (see web_view_settings.cpp).
  const WebViewSettings& settings = entry.services->settings;
  WebKitSettings* wanted = composited && !card ? settings.composited.get() : settings.plain.get();
  if (webkit_web_view_get_settings(entry.view) != wanted) webkit_web_view_set_settings(entry.view, wanted);
  const GdkRGBA ground = state.framed ? GdkRGBA{1, 1, 1, 1} : GdkRGBA{0, 0, 0, 0};
  webkit_web_view_set_background_color(entry.view, &ground);
  const int margin = state.framed ? entry.spec.card->margin : 0;
  GtkWidget* view = GTK_WIDGET(entry.view);
  gtk_widget_set_margin_start(view, margin);
  gtk_widget_set_margin_end(view, margin);
  gtk_widget_set_margin_top(view, margin);
  gtk_widget_set_margin_bottom(view, margin);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(entry.view);
  if (state.script) webkit_user_content_manager_remove_script(content, state.script.get());
  const char* const allow[] = {"varu://localhost/*", nullptr};
  state.script.reset(webkit_user_script_new(compositing_script(composited, card).c_str(),
                                            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr));
  webkit_user_content_manager_add_script(content, state.script.get());
}

void on_composited_changed(GdkScreen* screen, gpointer window) {
  const auto held = entry_of(GTK_WIDGET(window));
  if (!held || !held->view) return;
  WindowEntry& entry = *held;
  const bool composited = gdk_screen_is_composited(screen);
  apply_compositing(entry, composited);
  // The page already running learns it too. A card's view changes size with
  // its margin: once the page has laid its text out anew, its caret is put
  // where that text now has it.
  std::string script = compositing_script(composited, entry.spec.card.has_value());
  if (entry.spec.card) script += caret_restart_after_resize_script();
  webkit_web_view_evaluate_javascript(entry.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  gtk_widget_queue_draw(entry.window);
}

gboolean on_draw_transparent(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (entry->compositing.framed) {
    // The margin shows the card's shadow; the card itself is its view's.
    cairo_set_source_surface(cr, entry->services->shadows.of(*entry->spec.card).get(
        gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget), scale_of(widget)), 0, 0);
  } else {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
  }
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;  // the window then draws the page as ever
}

// A framed card's web view: drawn inside the card's rounded corners, and as
// see-through as the page's card asks for.
gboolean on_draw_card(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  if (!entry->compositing.framed || !entry->window) return FALSE;
  const CardFrame& frame = *entry->spec.card;
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  const int scale = scale_of(widget);
  cairo_save(cr);
  // Outside the rounded corners the view shows what the window shows there.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, entry->services->shadows.of(frame).get(
      gtk_widget_get_allocated_width(entry->window), gtk_widget_get_allocated_height(entry->window), scale),
      -frame.margin, -frame.margin);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  rounded_rect(cr, 0, 0, w, h, frame.radius);
  cairo_clip(cr);
  auto* draw = GTK_WIDGET_GET_CLASS(widget)->draw;
  if (entry->compositing.ground_alpha >= 1) {
    draw(widget, cr);
  } else {
    // The page draws its card opaque in its own colour; that colour becomes
    // as see-through as the card asks, the text on it stays.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const int x = static_cast<int>(std::floor(x1)), y = static_cast<int>(std::floor(y1));
    const int cw = static_cast<int>(std::ceil(x2)) - x, ch = static_cast<int>(std::ceil(y2)) - y;
    if (cw > 0 && ch > 0) {
      const SurfacePtr picture(
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cw * scale, ch * scale));
      cairo_surface_set_device_scale(picture.get(), scale, scale);
      {
        const CairoPtr pc(cairo_create(picture.get()));
        cairo_translate(pc.get(), -x, -y);
        draw(widget, pc.get());
      }
      std::vector<OpaqueBox> opaque = entry->compositing.opaque;
      for (OpaqueBox& b : opaque) {
        b.x -= x;
        b.y -= y;
      }
      unmix_ground(picture.get(), entry->compositing.ground, entry->compositing.ground_alpha, opaque);
      cairo_set_source_surface(cr, picture.get(), x, y);
      cairo_paint(cr);
    }
  }
  cairo_restore(cr);
  return TRUE;
}

void on_card_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(value)) return;
  const auto channel = [value](const char* name) {
    auto field = GRef<JSCValue>::adopt(jsc_value_object_get_property(value, name));
    const double v = field && jsc_value_is_number(field.get()) ? jsc_value_to_double(field.get()) : NAN;
    return std::isfinite(v) ? v : 0.0;
  };
  const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
  entry->compositing.ground = byte(channel("r")) << 16 | byte(channel("g")) << 8 | byte(channel("b"));
  entry->compositing.ground_alpha = std::clamp(channel("a"), 0.0, 1.0);
  if (entry->view) gtk_widget_queue_draw(GTK_WIDGET(entry->view));
}

// The boxes the page draws opaque over its card; anything malformed counts
// as no box.
void on_opaque_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  std::vector<OpaqueBox> boxes;
  if (jsc_value_is_array(value)) {
    auto length = GRef<JSCValue>::adopt(jsc_value_object_get_property(value, "length"));
    const int n = length && jsc_value_is_number(length.get()) ? std::clamp(jsc_value_to_int32(length.get()), 0, 64) : 0;
    for (int i = 0; i < n; ++i) {
      auto item = GRef<JSCValue>::adopt(jsc_value_object_get_property_at_index(value, static_cast<guint>(i)));
      if (!item || !jsc_value_is_object(item.get())) continue;
      const auto number = [&item](const char* name) {
        auto field = GRef<JSCValue>::adopt(jsc_value_object_get_property(item.get(), name));
        return field && jsc_value_is_number(field.get()) ? jsc_value_to_double(field.get()) : NAN;
      };
      const OpaqueBox b{number("x"), number("y"), number("w"), number("h"), number("r")};
      if (std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h) && b.w > 0 && b.h > 0)
        boxes.push_back({b.x, b.y, b.w, b.h, std::isfinite(b.r) ? std::max(b.r, 0.0) : 0.0});
    }
  }
  if (boxes == entry->compositing.opaque) return;
  entry->compositing.opaque = std::move(boxes);
  if (entry->view) gtk_widget_queue_draw(GTK_WIDGET(entry->view));
}

}  // namespace

void follow_compositing(WindowEntry& entry) {
  GdkScreen* screen = gtk_widget_get_screen(entry.window);
  if (entry.spec.card) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(entry.view);
    webkit_user_content_manager_register_script_message_handler(content, kCardChannel);
    g_signal_connect(content, (std::string("script-message-received::") + kCardChannel).c_str(),
                     G_CALLBACK(on_card_message), &entry);
    webkit_user_content_manager_register_script_message_handler(content, kOpaqueChannel);
    g_signal_connect(content, (std::string("script-message-received::") + kOpaqueChannel).c_str(),
                     G_CALLBACK(on_opaque_message), &entry);
    g_signal_connect(entry.view, "draw", G_CALLBACK(on_draw_card), &entry);
  }
  apply_compositing(entry, gdk_screen_is_composited(screen));
  // Every damaged part of the window is cleared before the page draws into
  // it, so nothing of an earlier frame stays under a transparent part.
  g_signal_connect(entry.window, "draw", G_CALLBACK(on_draw_transparent), &entry);
  g_signal_connect_object(screen, "composited-changed", G_CALLBACK(on_composited_changed), entry.window,
                          static_cast<GConnectFlags>(0));
}

}  // namespace varu
