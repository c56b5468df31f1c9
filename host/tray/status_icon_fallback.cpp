#include "host/tray/status_icon_fallback.h"

#include <optional>

// GtkStatusIcon is deprecated, yet it is the one XEmbed tray icon GTK 3 has.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace varu {
namespace {

constexpr const char* kMenuItemIdKey = "varu-tray-item-id";

std::optional<TrayEvent::Button> button_of(const GdkEventButton* event) {
  switch (event->button) {
    case GDK_BUTTON_PRIMARY: return TrayEvent::Button::Left;
    case GDK_BUTTON_MIDDLE: return TrayEvent::Button::Middle;
    case GDK_BUTTON_SECONDARY: return TrayEvent::Button::Right;
    default: return std::nullopt;
  }
}

// A pixbuf of its own copy of the pixels; null for an image whose buffer
// does not match its size.
GRef<GdkPixbuf> pixbuf_of(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  const auto size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
  if (image.pixels.size() != size) return {};
  GBytes* bytes = g_bytes_new(image.pixels.data(), size);
  auto pixbuf = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width,
                                                                 image.height, image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

StatusIconFallback::StatusIconFallback(StatusIconFallbackOptions options, StatusIconFallbackHandlers handlers)
    : options_(std::move(options)), handlers_(std::move(handlers)) {
  auto pixbuf = pixbuf_of(options_.icon);
  icon_ = GRef<GtkStatusIcon>::adopt(pixbuf ? gtk_status_icon_new_from_pixbuf(pixbuf.get())
                                            : gtk_status_icon_new_from_icon_name("application-x-executable"));
  gtk_status_icon_set_title(icon_.get(), options_.title.c_str());
  gtk_status_icon_set_tooltip_text(icon_.get(), options_.tooltip.c_str());
  // Handling both buttons ourselves (and stopping there) keeps GTK's own
  // activate/popup-menu from firing a second time.
  g_signal_connect(icon_.get(), "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(icon_.get(), "button-release-event", G_CALLBACK(on_button_release), this);
}

StatusIconFallback::~StatusIconFallback() {
  g_signal_handlers_disconnect_by_data(icon_.get(), this);
  gtk_status_icon_set_visible(icon_.get(), FALSE);
  destroy_menu();
}

void StatusIconFallback::destroy_menu() {
  if (!menu_) return;
  gtk_widget_destroy(menu_.get());
  menu_ = {};
}

void StatusIconFallback::set_menu(const std::vector<TrayMenuItem>& items) {
  destroy_menu();
  // Its popup window owns the menu; ref_sink gives us a reference of our own either way.
  menu_ = GRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
  for (const auto& entry : items) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
    gtk_widget_set_sensitive(item, entry.enabled);
    g_object_set_data_full(G_OBJECT(item), kMenuItemIdKey, g_strdup(entry.id.c_str()), g_free);
    g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
    gtk_widget_show(item);
  }
}

void StatusIconFallback::set_tooltip(const std::string& tooltip) {
  options_.tooltip = tooltip;
  gtk_status_icon_set_tooltip_text(icon_.get(), tooltip.c_str());
}

void StatusIconFallback::set_visible(bool visible) { gtk_status_icon_set_visible(icon_.get(), visible); }

void StatusIconFallback::deliver(const TrayEvent& event) {
  auto handler = handlers_.event;
  if (handler) handler(event);
}

gboolean StatusIconFallback::on_button_press(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto button = button_of(event);
  if (!button) return FALSE;
  auto* tray = static_cast<StatusIconFallback*>(self);
  if (event->type == GDK_BUTTON_PRESS)
    tray->deliver({TrayEvent::Kind::Click, *button, TrayEvent::State::Down});
  else if (event->type == GDK_2BUTTON_PRESS)
    tray->deliver({TrayEvent::Kind::DoubleClick, *button, TrayEvent::State::Down});
  return TRUE;
}

gboolean StatusIconFallback::on_button_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
  auto button = button_of(event);
  if (!button) return FALSE;
  auto* tray = static_cast<StatusIconFallback*>(self);
  const guint event_button = event->button;
  const guint32 time = event->time;
  tray->deliver({TrayEvent::Kind::Click, *button, TrayEvent::State::Up});
  // The handler ran first and may have replaced the menu; pop up the current one.
  const bool wants_menu = *button == TrayEvent::Button::Right ||
                          (*button == TrayEvent::Button::Left && tray->options_.menu_on_left_click);
  if (wants_menu && tray->menu_)
    gtk_menu_popup(GTK_MENU(tray->menu_.get()), nullptr, nullptr, nullptr, nullptr, event_button, time);
  return TRUE;
}

void StatusIconFallback::on_item_activate(GtkMenuItem* item, gpointer self) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kMenuItemIdKey));
  if (!id) return;
  const std::string item_id = id;  // the handler may replace the menu and so destroy this item
  auto handler = static_cast<StatusIconFallback*>(self)->handlers_.menu_item;
  if (handler) handler(item_id);
}

}  // namespace varu

G_GNUC_END_IGNORE_DEPRECATIONS
