#include "host/window/gtk_window_host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/base/glib_ptr.h"
#include "host/runtime/log_sink.h"
#include "host/runtime/main_loop.h"
#include "host/webview/caret_blink.h"
#include "host/webview/local_origin.h"
#include "host/webview/page_hook.h"
#include "host/webview/start_script.h"
#include "host/webview/web_view_menu.h"
#include "host/window/window_edges.h"
#include "host/window/window_reveal.h"

namespace varu {

struct GtkWindowHost::Entry {
  GtkWindowHost* host = nullptr;
  WindowSpec spec;
  GtkWidget* window = nullptr;  // owned by GTK once shown; null until created
  WebKitWebView* view = nullptr;
  bool minimized = false;
  bool closing = false;  // its page's before-close hook is running
  // The window is shown but kept out of sight until its page is drawn (see
  // create()); `reveal_asked` once the wait for the page's paint has begun.
  bool reveal_pending = false;
  bool reveal_asked = false;
  int reveal_looks = 0;  // times the view was looked at for its page's frame
  bool load_failed = false;
  GSourceGuard reveal_timer;
  int last_x = INT32_MIN, last_y = INT32_MIN, last_w = -1, last_h = -1;
  GdkEvent* last_press = nullptr;  // the press that may start a window drag
  // Where a drag of the window was asked for while its button is held: the
  // window manager takes over once the pointer moves past the threshold.
  std::optional<GdkPoint> drag_from;
  // While the pointer is over a resize zone of a frameless window: the zone's
  // edge, the cursor shown for it, and the page's own cursor to put back.
  std::optional<GdkWindowEdge> hover_edge;
  GRef<GdkCursor> edge_cursor;
  GRef<GdkCursor> page_cursor;
  // A transparent window's start script telling its page whether the screen
  // is composited; replaced when that changes.
  WebKitUserScript* compositing_script = nullptr;
  // A card window on a composited screen: its web view is inset by the
  // card's margin, and the window draws the frame (see card_frame.h).
  bool framed = false;
  // The page's card background as it last reported it.
  std::uint32_t ground = 0xffffff;
  double ground_alpha = 1;
  ~Entry() {
    if (last_press) gdk_event_free(last_press);
    if (compositing_script) webkit_user_script_unref(compositing_script);
  }
};

namespace {

constexpr const char* kEntryKey = "varu-window-entry";

GdkPixbuf* pixbuf_from(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return nullptr;
  }
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height,
                                                image.width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

// Pages send positions and sizes as any float; GTK takes ints. Values far
// outside any desktop are pinned to its edge rather than overflowing.
int to_pixels(double value) {
  constexpr double kLimit = 1 << 20;
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::lround(std::clamp(value, -kLimit, kLimit)));
}

int to_size(double value) { return std::max(1, to_pixels(value)); }

int scale_of(GtkWidget* widget) { return widget ? std::max(1, gtk_widget_get_scale_factor(widget)) : 1; }

constexpr GdkModifierType kAnyButton = static_cast<GdkModifierType>(
    GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK | GDK_BUTTON5_MASK);


// A close request as a window manager's close button makes it: the window's
// delete event, and its destruction unless a handler keeps the window.
// gtk_window_close hands the event to gtk_main_do_event, which drops it while
// a modal dialog of another window (the panel's message box) holds GTK's
// grab: the close would be lost for good. An unrealized window has nothing
// to close, as with gtk_window_close.
void deliver_close(GtkWidget* window) {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (!surface) return;
  std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> event(gdk_event_new(GDK_DELETE), gdk_event_free);
  event->any.window = GDK_WINDOW(g_object_ref(surface));
  event->any.send_event = TRUE;
  const auto keep = GRef<GtkWidget>::retain(window);
  if (!gtk_widget_event(window, event.get())) gtk_widget_destroy(window);
}

}  // namespace

GtkWindowHost::GtkWindowHost(Options options) : options_(std::move(options)) {
  settings_ = webkit_settings_new();
  // Measured here: compositing off keeps each further window near 1 MiB.
  webkit_settings_set_hardware_acceleration_policy(settings_, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(settings_, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings_, TRUE);
  if (std::getenv("VARU_CONSOLE_TO_STDOUT")) webkit_settings_set_enable_write_console_messages_to_stdout(settings_, TRUE);
  // Without compositing, WebKit (2.50) blends each repainted part of a page
  // over the part it replaces, so wherever the page is transparent or
  // translucent every repaint leaves the last one behind (a shadow darkening,
  // a closed menu's strip, deleted text in a translucent card). Composited,
  // each frame is drawn whole. Only transparent windows on a composited
  // screen need it, and it costs memory: they alone get these settings.
  composited_settings_ = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(composited_settings_, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  webkit_settings_set_enable_developer_extras(composited_settings_, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(composited_settings_, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(
      composited_settings_, webkit_settings_get_enable_write_console_messages_to_stdout(settings_));
  groups_ = std::make_unique<WebProcessGroups>(options_.context, settings_, options_.automation);
}

GtkWindowHost::~GtkWindowHost() {
  groups_.reset();
  if (settings_) g_object_unref(settings_);
  if (composited_settings_) g_object_unref(composited_settings_);
}

std::shared_ptr<GtkWindowHost::Entry> GtkWindowHost::find(const std::string& label) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(label);
  return it == entries_.end() ? nullptr : it->second;
}

bool GtkWindowHost::exists(const std::string& label) { return find(label) != nullptr; }

std::vector<std::string> GtkWindowHost::labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [label, entry] : entries_) out.push_back(label);
  return out;
}

std::variant<std::shared_ptr<GtkWindowHost::Entry>, std::string> GtkWindowHost::reserve(const WindowSpec& spec) {
  auto entry = std::make_shared<Entry>();
  entry->host = this;
  entry->spec = spec;
  std::lock_guard lock(mutex_);
  if (entries_.contains(spec.label)) return "a window with label `" + spec.label + "` already exists";
  entries_.emplace(spec.label, entry);
  return entry;
}

std::optional<std::string> GtkWindowHost::build(const WindowSpec& spec) {
  auto reserved = reserve(spec);
  if (auto* failure = std::get_if<std::string>(&reserved)) return *failure;
  auto entry = std::get<std::shared_ptr<Entry>>(std::move(reserved));
  if (!post_to_main([this, entry] { create(entry); })) {
    std::lock_guard lock(mutex_);
    entries_.erase(spec.label);
    return std::string("the event loop has ended");
  }
  return std::nullopt;
}

std::optional<std::string> GtkWindowHost::build_now(const WindowSpec& spec) {
  auto reserved = reserve(spec);
  if (auto* failure = std::get_if<std::string>(&reserved)) return *failure;
  auto entry = std::get<std::shared_ptr<Entry>>(std::move(reserved));
  create(entry);
  if (!entry->window) return "the window `" + spec.label + "` could not be created";
  return std::nullopt;
}

void GtkWindowHost::create(const std::shared_ptr<Entry>& entry) {
  const WindowSpec& spec = entry->spec;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  entry->window = window;
  // The window keeps its entry alive for as long as it exists.
  g_object_set_data_full(G_OBJECT(window), kEntryKey, new std::shared_ptr<Entry>(entry),
                         [](gpointer p) { delete static_cast<std::shared_ptr<Entry>*>(p); });

  gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), to_size(spec.width), to_size(spec.height));
  if (spec.min_width || spec.min_height) {
    GdkGeometry hints{};
    hints.min_width = to_pixels(spec.min_width.value_or(0));
    hints.min_height = to_pixels(spec.min_height.value_or(0));
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(GTK_WINDOW(window), spec.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), spec.decorations);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), spec.skip_taskbar);
  gtk_window_set_keep_above(GTK_WINDOW(window), spec.always_on_top);
  gtk_window_set_accept_focus(GTK_WINDOW(window), TRUE);
  if (spec.center) {
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  } else if (spec.x && spec.y) {
    gtk_window_move(GTK_WINDOW(window), to_pixels(*spec.x), to_pixels(*spec.y));
  }
  if (spec.icon) {
    if (auto icon = GRef<GdkPixbuf>::adopt(pixbuf_from(*spec.icon))) gtk_window_set_icon(GTK_WINDOW(window), icon.get());
  }
  if (spec.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
      gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
  }

  auto content = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  const char* const allow[] = {"varu://localhost/*", nullptr};
  for (const auto& source : {ipc_start_script(options_.invoke_key, spec.label), alert_start_script()}) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content.get(), script);
    webkit_user_script_unref(script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), kMessageChannel, nullptr);
  g_signal_connect(content.get(), (std::string("script-message-with-reply-received::") + kMessageChannel).c_str(),
                   G_CALLBACK(on_script_message), entry.get());

  WebKitWebView* related = groups_->related_view(spec.process_group);
  GObject* object = related
      ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", content.get(),
                              "settings", settings_, "is-controlled-by-automation", options_.automation, nullptr))
      : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", options_.context, "user-content-manager",
                              content.get(), "settings", settings_, "is-controlled-by-automation",
                              options_.automation, nullptr));
  entry->view = WEBKIT_WEB_VIEW(object);
  groups_->made(entry->view, spec.process_group);
  if (spec.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(entry->view, &clear);
    follow_compositing(*entry);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(entry->view));

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), entry.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), entry.get());
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), entry.get());
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), entry.get());
  g_signal_connect_after(window, "unmap", G_CALLBACK(on_unmap), nullptr);
  // Both run before the web view's own handlers, so a resize zone keeps its
  // presses and motions from the page.
  g_signal_connect(entry->view, "button-press-event", G_CALLBACK(on_button_press), entry.get());
  g_signal_connect(entry->view, "motion-notify-event", G_CALLBACK(on_motion), entry.get());
  if (spec.card) {
    // The margin around an inset view is the window's own.
    gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
    g_signal_connect(window, "button-press-event", G_CALLBACK(on_button_press), entry.get());
    g_signal_connect(window, "motion-notify-event", G_CALLBACK(on_motion), entry.get());
  }
  g_signal_connect(entry->view, "load-changed", G_CALLBACK(on_load_changed), entry.get());
  g_signal_connect(entry->view, "load-failed", G_CALLBACK(on_load_failed), entry.get());
  keep_editing_menu_only(entry->view);

  webkit_web_view_load_uri(entry->view, local_url(spec.url).c_str());
  log(LogLevel::Debug, "varu::host::window", "window `" + spec.label + "` created with " + local_url(spec.url));
  if (spec.visible) {
    // The window is mapped (visible to every look-up) and focused at once,
    // but kept out of sight until its page has painted: until then the
    // screen would show a black or white window, or a page without its
    // content. Its view is shown once the page has loaded: drawing a view
    // whose page has not started makes GTK's draw wait up to half a second
    // for the web process, during which this thread serves neither pages
    // nor commands. A page that never gets there is shown after the bound.
    // A window with the window manager's frame would show that frame around
    // nothing: it shows its own background until its page is there.
    if (!spec.decorations) keep_out_of_sight(window);
    gtk_widget_show(window);
    if (spec.focus) gtk_window_present(GTK_WINDOW(window));
    entry->reveal_pending = true;
    arm_reveal_bound(entry);
  } else {
    gtk_widget_show(GTK_WIDGET(entry->view));
  }
}

guint GtkWindowHost::later(std::chrono::milliseconds delay, std::weak_ptr<Entry> weak,
                           void (*work)(const std::shared_ptr<Entry>&)) {
  struct Pending {
    std::weak_ptr<Entry> entry;
    void (*work)(const std::shared_ptr<Entry>&);
  };
  return g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        const auto* pending = static_cast<Pending*>(data);
        if (auto e = pending->entry.lock()) pending->work(e);
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Pending>(Pending{std::move(weak), work}).release(),
      [](gpointer data) { delete static_cast<Pending*>(data); });
}

std::shared_ptr<GtkWindowHost::Entry> GtkWindowHost::held(Entry& entry) {
  auto* holder = entry.window ? static_cast<std::shared_ptr<Entry>*>(g_object_get_data(G_OBJECT(entry.window), kEntryKey))
                              : nullptr;
  return holder ? *holder : nullptr;
}

void GtkWindowHost::arm_reveal_bound(const std::shared_ptr<Entry>& entry) {
  entry->reveal_timer = GSourceGuard(later(entry->host->options_.reveal_bound, entry, [](const std::shared_ptr<Entry>& e) {
    e->reveal_timer.release();
    reveal(*e);
  }));
}

void GtkWindowHost::show_view(Entry& entry) {
  if (!entry.view || gtk_widget_get_visible(GTK_WIDGET(entry.view))) return;
  gtk_widget_show(GTK_WIDGET(entry.view));
  if (entry.spec.focus) gtk_widget_grab_focus(GTK_WIDGET(entry.view));
}

void GtkWindowHost::reveal(Entry& entry) {
  if (!entry.reveal_pending || !entry.window) return;
  entry.reveal_pending = false;
  entry.reveal_timer = {};
  show_view(entry);
  bring_into_sight(entry.window);
}

void GtkWindowHost::reveal_when_painted(Entry& entry) {
  if (!entry.reveal_pending || entry.reveal_asked || !entry.view) return;
  entry.reveal_asked = true;
  show_view(entry);
  auto shared = held(entry);
  if (!shared) return;
  after_page_paints(entry.view, [weak = std::weak_ptr<Entry>(shared)] { reveal_once_drawn(weak); });
}

void GtkWindowHost::reveal_once_drawn(std::weak_ptr<Entry> weak) {
  auto entry = weak.lock();
  if (!entry || !entry->reveal_pending || !entry->view) return;
  // A page whose frame shows nothing at all (all transparent) is shown as it
  // is after a few frames' looks.
  constexpr int kLooks = 6;
  if (++entry->reveal_looks >= kLooks || view_shows_anything(entry->view)) return reveal(*entry);
  // Its frame is still on the way: looked at again a frame later.
  later(std::chrono::milliseconds(16), std::move(weak), [](const std::shared_ptr<Entry>& e) { reveal_once_drawn(e); });
}

void GtkWindowHost::reveal_when_painted(const std::string& label) {
  if (auto entry = find(label); entry && entry->window) reveal_when_painted(*entry);
}

void GtkWindowHost::follow_compositing(Entry& entry) {
  GdkScreen* screen = gtk_widget_get_screen(entry.window);
  if (entry.spec.card) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(entry.view);
    webkit_user_content_manager_register_script_message_handler(content, kCardChannel);
    g_signal_connect(content, (std::string("script-message-received::") + kCardChannel).c_str(),
                     G_CALLBACK(on_card_message), &entry);
    g_signal_connect(entry.view, "draw", G_CALLBACK(on_draw_card), &entry);
  }
  entry.host->apply_compositing(entry, gdk_screen_is_composited(screen));
  // Every damaged part of the window is cleared before the page draws into
  // it, so nothing of an earlier frame stays under a transparent part.
  g_signal_connect(entry.window, "draw", G_CALLBACK(on_draw_transparent), &entry);
  g_signal_connect_object(screen, "composited-changed", G_CALLBACK(on_composited_changed), entry.window,
                          static_cast<GConnectFlags>(0));
}

void GtkWindowHost::apply_compositing(Entry& entry, bool composited) {
  const bool card = entry.spec.card.has_value();
  entry.framed = composited && card;
  // A framed card is opaque in its web view: the software path draws it
  // right. Only a transparent page on a composited screen needs WebKit's
  // accelerated path (see the constructor).
  WebKitSettings* wanted = composited && !card ? composited_settings_ : settings_;
  if (webkit_web_view_get_settings(entry.view) != wanted) webkit_web_view_set_settings(entry.view, wanted);
  const GdkRGBA ground = entry.framed ? GdkRGBA{1, 1, 1, 1} : GdkRGBA{0, 0, 0, 0};
  webkit_web_view_set_background_color(entry.view, &ground);
  const int margin = entry.framed ? entry.spec.card->margin : 0;
  GtkWidget* view = GTK_WIDGET(entry.view);
  gtk_widget_set_margin_start(view, margin);
  gtk_widget_set_margin_end(view, margin);
  gtk_widget_set_margin_top(view, margin);
  gtk_widget_set_margin_bottom(view, margin);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(entry.view);
  if (entry.compositing_script) {
    webkit_user_content_manager_remove_script(content, entry.compositing_script);
    webkit_user_script_unref(entry.compositing_script);
  }
  const char* const allow[] = {"varu://localhost/*", nullptr};
  entry.compositing_script =
      webkit_user_script_new(compositing_script(composited, card).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, entry.compositing_script);
}

void GtkWindowHost::on_composited_changed(GdkScreen* screen, gpointer window) {
  auto* holder = static_cast<std::shared_ptr<Entry>*>(g_object_get_data(G_OBJECT(window), kEntryKey));
  if (!holder || !(*holder)->view) return;
  Entry& entry = **holder;
  const bool composited = gdk_screen_is_composited(screen);
  entry.host->apply_compositing(entry, composited);
  // The page already running learns it too. A card's view changes size with
  // its margin: once the page has laid its text out anew, its caret is put
  // where that text now has it.
  std::string script = compositing_script(composited, entry.spec.card.has_value());
  if (entry.spec.card) {
    script += "window.addEventListener('resize', () => requestAnimationFrame(() => {\n" + caret_restart_script() +
              "\n}), { once: true });\n";
  }
  webkit_web_view_evaluate_javascript(entry.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  gtk_widget_queue_draw(entry.window);
}

CardShadowCache& GtkWindowHost::shadows(const CardFrame& frame) {
  for (auto& cache : shadows_) {
    if (cache->frame() == frame) return *cache;
  }
  return *shadows_.emplace_back(std::make_unique<CardShadowCache>(frame));
}

gboolean GtkWindowHost::on_draw_transparent(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* entry = static_cast<Entry*>(self);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (entry->framed) {
    // The margin shows the card's shadow; the card itself is its view's.
    cairo_set_source_surface(cr, entry->host->shadows(*entry->spec.card).get(
        gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget), scale_of(widget)), 0, 0);
  } else {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
  }
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;  // the window then draws the page as ever
}

gboolean GtkWindowHost::on_draw_card(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* entry = static_cast<Entry*>(self);
  if (!entry->framed || !entry->window) return FALSE;
  const CardFrame& frame = *entry->spec.card;
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  const int scale = scale_of(widget);
  cairo_save(cr);
  // Outside the rounded corners the view shows what the window shows there.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, entry->host->shadows(frame).get(
      gtk_widget_get_allocated_width(entry->window), gtk_widget_get_allocated_height(entry->window), scale),
      -frame.margin, -frame.margin);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  rounded_rect(cr, 0, 0, w, h, frame.radius);
  cairo_clip(cr);
  auto* draw = GTK_WIDGET_GET_CLASS(widget)->draw;
  if (entry->ground_alpha >= 1) {
    draw(widget, cr);
  } else {
    // The page draws its card opaque in its own colour; that colour becomes
    // as see-through as the card asks, the text on it stays.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    const int x = static_cast<int>(std::floor(x1)), y = static_cast<int>(std::floor(y1));
    const int cw = static_cast<int>(std::ceil(x2)) - x, ch = static_cast<int>(std::ceil(y2)) - y;
    if (cw > 0 && ch > 0) {
      cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cw * scale, ch * scale);
      cairo_surface_set_device_scale(picture, scale, scale);
      cairo_t* pc = cairo_create(picture);
      cairo_translate(pc, -x, -y);
      draw(widget, pc);
      cairo_destroy(pc);
      unmix_ground(picture, entry->ground, entry->ground_alpha);
      cairo_set_source_surface(cr, picture, x, y);
      cairo_paint(cr);
      cairo_surface_destroy(picture);
    }
  }
  cairo_restore(cr);
  return TRUE;
}

void GtkWindowHost::on_card_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  auto* entry = static_cast<Entry*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(value)) return;
  const auto channel = [value](const char* name) {
    auto field = GRef<JSCValue>::adopt(jsc_value_object_get_property(value, name));
    const double v = field && jsc_value_is_number(field.get()) ? jsc_value_to_double(field.get()) : NAN;
    return std::isfinite(v) ? v : 0.0;
  };
  const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
  entry->ground = byte(channel("r")) << 16 | byte(channel("g")) << 8 | byte(channel("b"));
  entry->ground_alpha = std::clamp(channel("a"), 0.0, 1.0);
  if (entry->view) gtk_widget_queue_draw(GTK_WIDGET(entry->view));
}

bool GtkWindowHost::request(const std::string& label, std::function<void(Entry&)> work) {
  auto entry = find(label);
  if (!entry) return false;
  return post_to_main([entry, work = std::move(work)] {
    if (entry->window) work(*entry);
  });
}

bool GtkWindowHost::show(const std::string& label) {
  return request(label, [](Entry& e) {
    reveal_when_painted(e);
    gtk_widget_show(e.window);
  });
}

bool GtkWindowHost::hide(const std::string& label) {
  return request(label, [](Entry& e) { gtk_widget_hide(e.window); });
}

bool GtkWindowHost::focus(const std::string& label) {
  // Focusing never shows a hidden window.
  return request(label, [](Entry& e) {
    if (!gtk_widget_get_visible(e.window)) return;
    gtk_window_present(GTK_WINDOW(e.window));
    gtk_widget_grab_focus(GTK_WIDGET(e.view));
  });
}

bool GtkWindowHost::unminimize(const std::string& label) {
  return request(label, [](Entry& e) { gtk_window_deiconify(GTK_WINDOW(e.window)); });
}

bool GtkWindowHost::request_close(const std::string& label) {
  return request(label, [](Entry& e) { deliver_close(e.window); });
}

bool GtkWindowHost::set_position(const std::string& label, double x, double y) {
  return request(label, [x, y](Entry& e) {
    gtk_window_move(GTK_WINDOW(e.window), to_pixels(x), to_pixels(y));
  });
}

bool GtkWindowHost::set_content_size(const std::string& label, double w, double h) {
  return request(label, [w, h](Entry& e) {
    gtk_window_resize(GTK_WINDOW(e.window), to_size(w), to_size(h));
  });
}

bool GtkWindowHost::set_always_on_top(const std::string& label, bool on_top) {
  return request(label, [on_top](Entry& e) { gtk_window_set_keep_above(GTK_WINDOW(e.window), on_top); });
}

bool GtkWindowHost::close_after_page_hook(const std::string& label, std::chrono::milliseconds bound) {
  auto entry = find(label);
  if (!entry || !entry->window) return false;
  if (entry->closing) return true;
  entry->closing = true;
  log(LogLevel::Debug, "varu::host::window", "window `" + label + "` closes after its page's before-close hook");
  // The window may be destroyed meanwhile, and its label taken by a new one:
  // only this very window is destroyed, and only while it exists.
  std::weak_ptr<Entry> weak = entry;
  call_before_close_hook(entry->view, bound, [weak] {
    if (auto e = weak.lock(); e && e->window) gtk_widget_destroy(e->window);
  });
  return true;
}

void GtkWindowHost::run_page_hooks(const std::vector<std::string>& labels, std::chrono::milliseconds bound,
                                   std::function<void()> done) {
  struct Pending {
    std::size_t left = 0;
    std::function<void()> done;
  };
  auto pending = std::make_shared<Pending>();
  pending->done = std::move(done);
  std::vector<WebKitWebView*> views;
  for (const auto& label : labels) {
    if (auto entry = find(label); entry && entry->view) views.push_back(entry->view);
  }
  pending->left = views.size() + 1;  // one more for this loop, so `done` cannot run inside it
  const auto one_settled = [pending] {
    if (--pending->left == 0 && pending->done) std::exchange(pending->done, nullptr)();
  };
  for (WebKitWebView* view : views) call_before_close_hook(view, bound, one_settled);
  one_settled();
}

GtkWindow* GtkWindowHost::gtk_window(const std::string& label) {
  auto entry = find(label);
  return entry && entry->window ? GTK_WINDOW(entry->window) : nullptr;
}

WebKitWebView* GtkWindowHost::web_view(const std::string& label) {
  auto entry = find(label);
  return entry ? entry->view : nullptr;
}

bool GtkWindowHost::is_minimized(const std::string& label) {
  auto entry = find(label);
  return entry && entry->minimized;
}

std::optional<MonitorInfo> GtkWindowHost::current_monitor(const std::string& label) {
  auto entry = find(label);
  if (!entry || !entry->window) return std::nullopt;
  GdkDisplay* display = gtk_widget_get_display(entry->window);
  GdkWindow* gdk_window = gtk_widget_get_window(entry->window);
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

bool GtkWindowHost::start_dragging(const std::string& label) {
  auto entry = find(label);
  if (!entry || !entry->window) return false;
  GdkWindow* window = gtk_widget_get_window(entry->window);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(entry->window));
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
  entry->drag_from.reset();
  if (!(mask & GDK_BUTTON1_MASK)) return false;
  // Held now, it may still be let go before the window manager has grabbed
  // the pointer; a motion with the button held is a drag for certain.
  GdkPoint from{static_cast<int>(x), static_cast<int>(y)};
  if (entry->last_press && entry->last_press->button.button == 1) {
    from = {static_cast<int>(entry->last_press->button.x_root), static_cast<int>(entry->last_press->button.y_root)};
  }
  entry->drag_from = from;
  if (past_drag_threshold(entry->window, from, x, y)) begin_move_drag(*entry, GDK_CURRENT_TIME);
  return true;
}

bool GtkWindowHost::past_drag_threshold(GtkWidget* widget, const GdkPoint& from, double x, double y) {
  int threshold = 8;
  g_object_get(gtk_widget_get_settings(widget), "gtk-dnd-drag-threshold", &threshold, nullptr);
  return std::abs(x - from.x) > threshold || std::abs(y - from.y) > threshold;
}

void GtkWindowHost::begin_move_drag(Entry& entry, guint32 time) {
  const GdkPoint from = *entry.drag_from;
  entry.drag_from.reset();
  gtk_window_begin_move_drag(GTK_WINDOW(entry.window), 1, from.x, from.y, time);
}

bool GtkWindowHost::toggle_maximize(const std::string& label) {
  auto entry = find(label);
  if (!entry || !entry->window || !entry->spec.resizable) return false;
  if (gtk_window_is_maximized(GTK_WINDOW(entry->window))) {
    gtk_window_unmaximize(GTK_WINDOW(entry->window));
  } else {
    gtk_window_maximize(GTK_WINDOW(entry->window));
  }
  return true;
}

void GtkWindowHost::evaluate(const std::string& label, const std::string& script) {
  auto entry = find(label);
  if (!entry || !entry->view) return;
  webkit_web_view_evaluate_javascript(entry->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void GtkWindowHost::hide_all() {
  for (const auto& label : labels()) {
    if (GtkWindow* window = gtk_window(label)) gtk_widget_hide(GTK_WIDGET(window));
  }
}

void GtkWindowHost::emit(const WindowEvent& event) {
  for (const auto& handler : on_event_) handler(event);
}

void GtkWindowHost::destroyed(Entry& entry) {
  const std::string label = entry.spec.label;
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(label);
    if (it != entries_.end() && it->second.get() == &entry) entries_.erase(it);
  }
  entry.window = nullptr;
  entry.view = nullptr;
  emit({WindowEvent::Kind::Destroyed, label, nullptr});
}

gboolean GtkWindowHost::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* entry = static_cast<Entry*>(self);
  bool prevent = false;
  entry->host->emit({WindowEvent::Kind::CloseRequested, entry->spec.label, &prevent});
  return prevent ? TRUE : FALSE;
}

void GtkWindowHost::on_destroy(GtkWidget*, gpointer self) {
  auto* entry = static_cast<Entry*>(self);
  entry->host->destroyed(*entry);
}

gboolean GtkWindowHost::on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
  auto* entry = static_cast<Entry*>(self);
  GtkWindowHost* host = entry->host;
  const int scale = scale_of(widget);
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  const int px = x * scale, py = y * scale, pw = event->width * scale, ph = event->height * scale;
  const std::string& label = entry->spec.label;
  if (px != entry->last_x || py != entry->last_y) {
    entry->last_x = px;
    entry->last_y = py;
    host->emit({WindowEvent::Kind::Moved, label, nullptr});
    if (host->on_notify_) host->on_notify_(label, "window-moved", Json{{"x", px}, {"y", py}});
  }
  if (pw != entry->last_w || ph != entry->last_h) {
    entry->last_w = pw;
    entry->last_h = ph;
    host->emit({WindowEvent::Kind::Resized, label, nullptr});
    if (host->on_notify_) host->on_notify_(label, "window-resized", Json{{"width", pw}, {"height", ph}});
  }
  return FALSE;
}

gboolean GtkWindowHost::on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self) {
  auto* entry = static_cast<Entry*>(self);
  entry->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
    // A minimised window reports a resize, as the pages expect to watch for.
    GtkWindowHost* host = entry->host;
    const int scale = scale_of(widget);
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
    if (host->on_notify_) {
      host->on_notify_(entry->spec.label, "window-resized", Json{{"width", w * scale}, {"height", h * scale}});
    }
  }
  return FALSE;
}

void GtkWindowHost::on_unmap(GtkWidget* widget, gpointer) {
  // GTK maps a window hidden while minimised as minimised again, and only
  // then lets a deiconify through: the page would see its window minimised
  // once more as it is shown, and hide it again. A hidden window comes back
  // as a normal one.
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED)) gtk_window_deiconify(GTK_WINDOW(widget));
}

void GtkWindowHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* entry = static_cast<Entry*>(self);
  if (entry->reveal_pending) show_view(*entry);
  // FINISHED follows a failed load too: its error page is what there is to show.
  if (!entry->spec.page_reveals || entry->load_failed) {
    reveal_when_painted(*entry);
  } else if (entry->reveal_pending && !entry->reveal_asked) {
    // A page that draws after loading gets the whole bound from here on: on
    // a busy machine loading alone can take most of it.
    if (auto shared = held(*entry)) arm_reveal_bound(shared);
  }
  log(LogLevel::Debug, "varu::host::window", "window `" + entry->spec.label + "` loaded its page");
}

gboolean GtkWindowHost::on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer self) {
  static_cast<Entry*>(self)->load_failed = true;
  return FALSE;
}

std::optional<GdkWindowEdge> GtkWindowHost::resize_edge(const Entry& entry, GdkWindow* event_window, double x,
                                                        double y) {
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

gboolean GtkWindowHost::on_motion(GtkWidget* widget, GdkEventMotion* event, gpointer self) {
  auto* entry = static_cast<Entry*>(self);
  if (entry->drag_from) {
    if (!(event->state & GDK_BUTTON1_MASK)) {
      entry->drag_from.reset();  // let go without moving: it was a click
    } else if (past_drag_threshold(widget, *entry->drag_from, event->x_root, event->y_root)) {
      begin_move_drag(*entry, event->time);
      return TRUE;
    }
  }
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window || (event->state & kAnyButton)) return FALSE;  // a drag inside the page goes on as it is
  const auto edge = resize_edge(*entry, event->window, event->x, event->y);
  GdkCursor* shown = gdk_window_get_cursor(window);
  if (!edge) {
    if (entry->hover_edge) {
      // Put the page's cursor back, unless the page has set another meanwhile.
      if (shown == entry->edge_cursor.get()) gdk_window_set_cursor(window, entry->page_cursor.get());
      entry->hover_edge.reset();
      entry->edge_cursor = {};
      entry->page_cursor = {};
    }
    return FALSE;
  }
  // The web view sets its cursor a moment after each motion it saw, so one
  // that arrives late may replace the zone's: it becomes the one to put back,
  // and the zone's cursor shows again.
  if (!entry->hover_edge || shown != entry->edge_cursor.get()) entry->page_cursor = GRef<GdkCursor>::retain(shown);
  if (!entry->edge_cursor || entry->hover_edge != edge) {
    entry->edge_cursor = GRef<GdkCursor>::adopt(
        gdk_cursor_new_from_name(gdk_window_get_display(window), edge_cursor_name(*edge)));
  }
  entry->hover_edge = edge;
  if (gdk_window_get_cursor(window) != entry->edge_cursor.get()) gdk_window_set_cursor(window, entry->edge_cursor.get());
  return TRUE;  // the page sees no motion over the zone, and so sets no cursor of its own there
}

gboolean GtkWindowHost::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* entry = static_cast<Entry*>(self);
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
  entry->drag_from.reset();
  if (entry->last_press) gdk_event_free(entry->last_press);
  entry->last_press = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  return FALSE;
}

gboolean GtkWindowHost::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                          gpointer self) {
  auto* entry = static_cast<Entry*>(self);
  GtkWindowHost* host = entry->host;
  const char* uri = entry->view ? webkit_web_view_get_uri(entry->view) : nullptr;
  const bool local = uri && is_local_origin_url(uri);

  GCharPtr text(jsc_value_to_json(value, 0));
  std::string unreadable = "the message cannot be carried as JSON";
  const std::optional<Json> message = text ? parse_page_json(text.get(), unreadable) : std::nullopt;

  // The reply must be given on the event-loop thread, in the page's context.
  webkit_script_message_reply_ref(reply);
  auto context = GRef<JSCContext>::retain(jsc_value_get_context(value));
  Responder responder([reply, context](Outcome outcome) {
    Json answer = Json::object();
    answer["ok"] = outcome.ok;
    answer[outcome.ok ? "value" : "error"] = std::move(outcome.value);
    auto finish = [reply, context, body = dump_json(answer)] {
      auto result = GRef<JSCValue>::adopt(jsc_value_new_string(context.get(), body.c_str()));
      webkit_script_message_reply_return_value(reply, result.get());
      webkit_script_message_reply_unref(reply);
    };
    if (on_main_thread()) {
      finish();
    } else if (!post_to_main(finish)) {
      // The loop has ended; the page is going away with the process.
    }
  });
  if (!host->on_message_) {
    responder.reject("no command router");
    return TRUE;
  }
  if (!message) {
    responder.reject("invalid message: " + unreadable);
    return TRUE;
  }
  host->on_message_(entry->spec.label, local, *message, std::move(responder));
  return TRUE;
}

}  // namespace varu
