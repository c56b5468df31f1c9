#pragma once
// A tray icon served over D-Bus as an org.kde.StatusNotifierItem, its menu
// exported through com.canonical.dbusmenu (libdbusmenu-glib). It registers
// with org.kde.StatusNotifierWatcher whenever one is on the bus, also one that
// appears later or restarts.
//
// Event-loop thread only: create, call and destroy it there. Its D-Bus
// objects are served from the default main context.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/api/tray.h"
#include "host/base/glib_ptr.h"
#include "host/base/rgba_image.h"

typedef struct _DbusmenuServer DbusmenuServer;
typedef struct _DbusmenuMenuitem DbusmenuMenuitem;

namespace varu {

struct StatusNotifierItemOptions {
  std::string id;     // the item's Id
  std::string title;  // the item's Title
  std::string tooltip;
  RgbaImage icon;  // offered as a pixmap
  std::string icon_name;
  std::string icon_theme_path;
};

struct StatusNotifierItemHandlers {
  std::function<void(const TrayEvent&)> event;
  std::function<void(const std::string& item_id)> menu_item;
  // true once a watcher has accepted the item; false when none is on the bus,
  // it vanished, or it refused the registration.
  std::function<void(bool registered)> registration;
};

// SNI wants ARGB32 in network byte order: A, R, G, B per pixel. An image whose
// pixel buffer does not match its size gives no pixmap.
std::vector<std::uint8_t> argb_pixmap_bytes(const RgbaImage& image);

// dbusmenu labels treat "_" as a mnemonic marker; doubled, it shows as itself.
std::string dbusmenu_label(const std::string& text);

class StatusNotifierItem {
 public:
  static constexpr const char* kObjectPath = "/StatusNotifierItem";
  static constexpr const char* kMenuPath = "/MenuBar";

  StatusNotifierItem(GDBusConnection* connection, StatusNotifierItemOptions options,
                     StatusNotifierItemHandlers handlers);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Replaces the menu (dbusmenu sends LayoutUpdated).
  void set_menu(const std::vector<TrayMenuItem>& items);
  // Changes the tooltip and sends NewToolTip.
  void set_tooltip(const std::string& tooltip);
  // Changes the icon's name and theme folder and sends NewIconThemePath and NewIcon.
  void set_icon_name(const std::string& name, const std::string& theme_path);

  // The well-known name the item owns, "org.kde.StatusNotifierItem-<pid>-<n>".
  const std::string& bus_name() const { return bus_name_; }
  // Empty when the object could not be exported.
  const std::string& export_error() const { return export_error_; }

 private:
  struct NodeInfoUnref {
    void operator()(GDBusNodeInfo* info) const { g_dbus_node_info_unref(info); }
  };

  static void on_method_call(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* iface,
                             const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                             gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* iface,
                                   const gchar* property, GError** error, gpointer self);
  static void on_menu_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self);
  // Reaches async replies; cleared when the item is destroyed.
  using AliveToken = std::shared_ptr<StatusNotifierItem*>;
  static void on_registered(GObject* source, GAsyncResult* result, gpointer token);

  GVariant* property(const std::string& name) const;
  void deliver_click(TrayEvent::Button button);
  void try_register();
  void set_registered(bool registered);

  GRef<GDBusConnection> connection_;
  StatusNotifierItemOptions options_;
  StatusNotifierItemHandlers handlers_;
  std::string bus_name_;
  std::string export_error_;
  std::unique_ptr<GDBusNodeInfo, NodeInfoUnref> node_info_;
  guint object_id_ = 0;
  guint own_id_ = 0;
  guint watch_id_ = 0;
  bool name_acquired_ = false;
  bool watcher_present_ = false;
  GRef<GCancellable> cancellable_;
  GRef<DbusmenuServer> menu_server_;
  GRef<DbusmenuMenuitem> menu_root_;
  AliveToken alive_ = std::make_shared<StatusNotifierItem*>(this);
};

}  // namespace varu
