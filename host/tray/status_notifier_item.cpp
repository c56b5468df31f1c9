/*
 * Exports a tray icon as an org.kde.StatusNotifierItem object on a given bus connection, with its
 * menu served by a libdbusmenu server at kMenuPath. The constructor parses the introspection XML,
 * serves an empty menu and registers the object. It then asks for a bus name of its own and
 * watches for the watcher; once both are in place, try_register asks the watcher to register the
 * name. The asynchronous reply reaches set_registered through an AliveToken that the destructor
 * clears. Property reads are answered from options_; setters change options_ and emit the matching
 * change signals.
 */
#include "host/tray/status_notifier_item.h"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <atomic>

namespace varu {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kMenuItemIdKey = "varu-tray-item-id";

constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/>
      <arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/>
      <arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewIconThemePath">
      <arg name="icon_theme_path" type="s"/>
    </signal>
    <signal name="NewToolTip"/>
    <signal name="NewStatus">
      <arg name="status" type="s"/>
    </signal>
  </interface>
</node>)xml";

// A name or folder that D-Bus cannot carry as it is names nothing: repaired,
// it would name another file.
std::string utf8_or_nothing(const std::string& text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) ? text : std::string();
}

// D-Bus strings must be UTF-8; a stray byte becomes U+FFFD instead of a failed message.

std::string valid_utf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  // Example: "caf\xE9" is not valid UTF-8, and comes back as "caf" followed by U+FFFD.
  GCharPtr fixed(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return fixed.get();
}

std::string next_bus_name() {
  static std::atomic<int> counter{0};
  // The process id plus a counter that only grows keeps the names of several items apart, in this
  // process and across processes; the second item of process 4242 asks for
  // "org.kde.StatusNotifierItem-4242-2".
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// a(iiay): zero or one pixmap.
GVariant* pixmap_array(const RgbaImage& image) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  // An image whose size does not match its buffer gives no bytes, so the array stays empty.
  auto bytes = argb_pixmap_bytes(image);
  if (!bytes.empty()) {
    // An element size of 1 copies the bytes into the variant, and the builder takes the new value
    // through "@ay".
    GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", image.width, image.height, data);
  }
  return g_variant_builder_end(&builder);
}

// The parts of an entry a menu shows: its text and whether it can be picked.
void show_entry(DbusmenuMenuitem* item, const TrayMenuItem& entry) {
  // Underscores are doubled first, so a literal "_" in the text is not taken as an access-key
  // mark.
  const std::string label = dbusmenu_label(valid_utf8(entry.text));
  dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, label.c_str());
  dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
}

GRef<DbusmenuMenuitem> build_menu_root(const std::vector<TrayMenuItem>& items, gpointer self,
                                        GCallback on_activated) {
  auto root = GRef<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
  for (const auto& entry : items) {
    auto item = GRef<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
    show_entry(item.get(), entry);
    // The id rides on the item and is freed with it; on_menu_item_activated reads it back to tell
    // the handler which entry was picked.
    g_object_set_data_full(G_OBJECT(item.get()), kMenuItemIdKey, g_strdup(entry.id.c_str()), g_free);
    // self is the signal data, so disconnect_menu can later remove exactly these handlers.
    g_signal_connect(item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, on_activated, self);
    dbusmenu_menuitem_child_append(root.get(), item.get());  // takes its own reference
  }
  return root;
}

// Disconnects our handlers from the items of a root that is being replaced,
// so a client holding an old item id cannot reach a destroyed item.
void disconnect_menu(DbusmenuMenuitem* root, gpointer self) {
  if (!root) return;
  for (GList* child = dbusmenu_menuitem_get_children(root); child; child = child->next)
    g_signal_handlers_disconnect_by_data(child->data, self);
}

// Answers false, changing nothing, unless `root` holds exactly the entries of
// `items`, by id and in order.
bool update_menu_in_place(DbusmenuMenuitem* root, const std::vector<TrayMenuItem>& items) {
  if (!root) return false;
  GList* children = dbusmenu_menuitem_get_children(root);
  // A different count means entries were added or removed, so the root must be rebuilt.
  if (g_list_length(children) != items.size()) return false;
  std::size_t index = 0;
  for (GList* child = children; child; child = child->next, ++index) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(child->data), kMenuItemIdKey));
    // Example: old ids [open, quit] against new [quit, open] fail at index 0, so nothing is
    // relabelled.
    if (!id || items[index].id != id) return false;
  }
  // The second pass runs only after every id has matched, so a mismatch never leaves the menu half
  // relabelled.
  index = 0;
  for (GList* child = children; child; child = child->next, ++index) {
    show_entry(DBUSMENU_MENUITEM(child->data), items[index]);
  }
  return true;
}

}  // namespace

// Reorders each pixel from R,G,B,A to A,R,G,B, the byte layout pixmap_array sends as IconPixmap;
// bytes 10,20,30,255 become 255,10,20,30. A size that does not match the buffer gives an empty
// vector.
std::vector<std::uint8_t> argb_pixmap_bytes(const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  // Widened to size_t before multiplying, so large dimensions cannot overflow int.
  const auto count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.pixels.size() != count * 4) return {};
  std::vector<std::uint8_t> out(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* rgba = &image.pixels[i * 4];
    std::uint8_t* argb = &out[i * 4];
    argb[0] = rgba[3];
    argb[1] = rgba[0];
    argb[2] = rgba[1];
    argb[3] = rgba[2];
  }
  return out;
}

// Doubles every underscore, so "a_b" becomes "a__b"; all other bytes pass through unchanged.
std::string dbusmenu_label(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '_') out += '_';
  }
  return out;
}

StatusNotifierItem::StatusNotifierItem(GDBusConnection* connection, StatusNotifierItemOptions options,
                                       StatusNotifierItemHandlers handlers)
    : connection_(GRef<GDBusConnection>::retain(connection)),
      options_{valid_utf8(options.id), valid_utf8(options.title), valid_utf8(options.tooltip),
               std::move(options.icon), utf8_or_nothing(options.icon_name),
               utf8_or_nothing(options.icon_theme_path)},
      handlers_(std::move(handlers)),
      bus_name_(next_bus_name()),
      cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {
  GError* raw_error = nullptr;
  node_info_.reset(g_dbus_node_info_new_for_xml(kIntrospection, &raw_error));
  GErrorPtr error(raw_error);
  // On failure export_error_ is set and nothing is registered, so the owner can drop the item.
  if (!node_info_) {
    export_error_ = error ? error->message : "invalid introspection data";
    return;
  }

  // The menu server finds the session bus by itself; the item lives on the
  // same bus so that the Menu path resolves on our own name.
  menu_server_ = GRef<DbusmenuServer>::adopt(dbusmenu_server_new(kMenuPath));
  // An empty menu is served from the start, so the Menu property points at a root before the page
  // sets one.
  set_menu({});

  // There is no set_property handler, because every property in the introspection is read-only.
  static const GDBusInterfaceVTable vtable = {on_method_call, on_get_property, nullptr, {}};
  raw_error = nullptr;
  object_id_ = g_dbus_connection_register_object(connection_.get(), kObjectPath,
                                                 g_dbus_node_info_lookup_interface(node_info_.get(), kItemInterface),
                                                 &vtable, this, nullptr, &raw_error);
  error.reset(raw_error);
  // A registration id of 0 marks failure, and the setters and destructor test for it.
  if (object_id_ == 0) {
    export_error_ = error ? error->message : "cannot export the status notifier item";
    return;
  }

  // The name's acquired and lost callbacks feed the same try_register and set_registered pair as
  // the watcher watch below.
  own_id_ = g_bus_own_name_on_connection(
      connection_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer self) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->name_acquired_ = true;
        item->try_register();
      },
      [](GDBusConnection*, const gchar*, gpointer self) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->name_acquired_ = false;
        item->set_registered(false);
      },
      this, nullptr);

  // Registration needs both events, in either order: whichever of name_acquired_ and
  // watcher_present_ becomes true second makes try_register send the call. A watcher that comes
  // back later therefore gets a fresh registration.
  watch_id_ = g_bus_watch_name_on_connection(
      connection_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->watcher_present_ = true;
        item->try_register();
      },
      [](GDBusConnection*, const gchar*, gpointer self) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        item->watcher_present_ = false;
        item->set_registered(false);
      },
      this, nullptr);
}

StatusNotifierItem::~StatusNotifierItem() {
  // Cancelling ends an outstanding RegisterStatusNotifierItem call; clearing alive_ then lets
  // on_registered see that the item is gone.
  g_cancellable_cancel(cancellable_.get());
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (own_id_) g_bus_unown_name(own_id_);
  if (object_id_) g_dbus_connection_unregister_object(connection_.get(), object_id_);
  *alive_ = nullptr;
  // Handlers come off the current items, because the server holds its own reference to the root
  // and may outlive this object.
  disconnect_menu(menu_root_.get(), this);
}

void StatusNotifierItem::set_menu(const std::vector<TrayMenuItem>& items) {
  if (!menu_server_) return;
  // Same entries with new texts (a change of language): the items change in
  // place and keep their numbers, so a menu a desktop already shows, or a
  // click it is sending, still reaches the entry the user picked.
  if (update_menu_in_place(menu_root_.get(), items)) return;
  // Old items lose their handlers before the new root replaces them, since the server may still
  // hold them.
  disconnect_menu(menu_root_.get(), this);
  menu_root_ = build_menu_root(items, this, G_CALLBACK(on_menu_item_activated));
  dbusmenu_server_set_root(menu_server_.get(), menu_root_.get());  // takes its own reference
}

void StatusNotifierItem::set_tooltip(const std::string& tooltip) {
  options_.tooltip = valid_utf8(tooltip);
  // With no exported object there is nobody to notify, so the new value is only stored.
  if (object_id_ == 0) return;
  g_dbus_connection_emit_signal(connection_.get(), nullptr, kObjectPath, kItemInterface, "NewToolTip", nullptr,
                                nullptr);
}

void StatusNotifierItem::set_icon_name(const std::string& name, const std::string& theme_path) {
  options_.icon_name = utf8_or_nothing(name);
  options_.icon_theme_path = utf8_or_nothing(theme_path);
  if (object_id_ == 0) return;
  // The theme path signal carries the folder, and NewIcon then tells hosts to read IconName again.
  g_dbus_connection_emit_signal(connection_.get(), nullptr, kObjectPath, kItemInterface, "NewIconThemePath",
                                g_variant_new("(s)", options_.icon_theme_path.c_str()), nullptr);
  g_dbus_connection_emit_signal(connection_.get(), nullptr, kObjectPath, kItemInterface, "NewIcon", nullptr, nullptr);
}

GVariant* StatusNotifierItem::property(const std::string& name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(options_.id.c_str());
  if (name == "Title") return g_variant_new_string(options_.title.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "IconName") return g_variant_new_string(options_.icon_name.c_str());
  if (name == "IconThemePath") return g_variant_new_string(options_.icon_theme_path.c_str());
  if (name == "IconPixmap") return pixmap_array(options_.icon);
  // Sends the text as the tooltip's title, with no icon name, no pixmap and an empty body.
  if (name == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "", pixmap_array({}), options_.tooltip.c_str(), "");
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  // An unknown name gives null, which on_get_property turns into an UnknownProperty error.
  return nullptr;
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                              const gchar* name, GError** error, gpointer self) {
  GVariant* value = static_cast<StatusNotifierItem*>(self)->property(name);
  if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property: %s", name);
  return value;
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                                        gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  const std::string name = method;
  // Answer first: a handler may take long, or end the process.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Activate, SecondaryActivate and ContextMenu map to the left, middle and right buttons; the x
  // and y arguments are ignored.
  if (name == "Activate") {
    item->deliver_click(TrayEvent::Button::Left);
  } else if (name == "SecondaryActivate") {
    item->deliver_click(TrayEvent::Button::Middle);
  } else if (name == "ContextMenu") {
    // The notification area draws the exported menu itself.
    item->deliver_click(TrayEvent::Button::Right);
  }
  // Scroll: accepted, no action.
}

void StatusNotifierItem::deliver_click(TrayEvent::Button button) {
  // The host reports one activation per click; the handler expects the
  // button going down and then up.
  auto handler = handlers_.event;
  if (!handler) return;
  handler({TrayEvent::Kind::Click, button, TrayEvent::State::Down});
  handler({TrayEvent::Kind::Click, button, TrayEvent::State::Up});
}

void StatusNotifierItem::on_menu_item_activated(DbusmenuMenuitem* item, guint, gpointer self) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kMenuItemIdKey));
  if (!id) return;
  const std::string item_id = id;  // the handler may replace the menu and so free this item
  auto handler = static_cast<StatusNotifierItem*>(self)->handlers_.menu_item;
  if (handler) handler(item_id);
}

void StatusNotifierItem::try_register() {
  // The call is sent only while the name is held and the watcher is on the bus; each time both
  // hold again, a new request goes out.
  if (!name_acquired_ || !watcher_present_) return;
  g_dbus_connection_call(connection_.get(), kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable_.get(), on_registered, std::make_unique<AliveToken>(alive_).release());
}

void StatusNotifierItem::on_registered(GObject* source, GAsyncResult* result, gpointer token) {
  // Adopted first, so the token is freed on every path, including a call cancelled by the
  // destructor.
  std::unique_ptr<AliveToken> alive(static_cast<AliveToken*>(token));
  GError* raw_error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error);
  GErrorPtr error(raw_error);
  // The reply is freed at once, because only whether the call failed matters.
  if (reply) g_variant_unref(reply);
  StatusNotifierItem* item = **alive;
  if (!item) return;  // destroyed while the call was out
  if (error) g_warning("status notifier watcher refused the tray icon: %s", error->message);
  // A refused request reports false, which makes the owner show its fallback.
  item->set_registered(!error);
}

void StatusNotifierItem::set_registered(bool registered) {
  if (handlers_.registration) handlers_.registration(registered);
}

}  // namespace varu
