#pragma once
// D-Bus helpers for tests: a private session bus (its own dbus-daemon), calls
// that keep the default main context turning while they wait (so objects the
// test process itself serves can answer), and a StatusNotifierWatcher double
// that runs on a thread of its own.
//
//   varu::testing::PrivateSessionBus bus;          // sets DBUS_SESSION_BUS_ADDRESS
//   varu::testing::FakeStatusNotifierWatcher watcher(bus.address());
//   ... start a tray icon, in process or as a child process with the same environment ...
//   iterate_until([&] { return !watcher.items().empty(); });
#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/base/glib_ptr.h"

namespace varu::testing {

struct GVariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

// Turns the default main context until `done` holds or `timeout` passes.
inline bool iterate_until(const std::function<bool()>& done,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Lets already queued D-Bus traffic arrive and be dispatched.
inline void settle(std::chrono::milliseconds span = std::chrono::milliseconds(100)) {
  iterate_until([] { return false; }, span);
}

// A dbus-daemon of the test's own, its address put into DBUS_SESSION_BUS_ADDRESS
// (before anything in the process asks for the session bus, which GIO caches).
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    const char* old = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (old) old_address_ = old;
    // No service directories: nothing is started by activation (an
    // accessibility registry asked for by WebKit would outlive the bus and
    // keep ctest waiting on the test's output).
    char config_pattern[] = "/tmp/varu-bus-XXXXXX.conf";
    const int config_fd = mkstemps(config_pattern, 5);
    if (config_fd < 0) throw std::runtime_error("cannot write a bus configuration");
    config_path_ = config_pattern;
    const std::string config =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
        "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
        "<auth>EXTERNAL</auth>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    const bool written = write(config_fd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
    close(config_fd);
    if (!written) throw std::runtime_error("cannot write a bus configuration");
    const std::string config_arg = "--config-file=" + config_path_;
    const gchar* argv[] = {"dbus-daemon", config_arg.c_str(), "--nofork", "--nopidfile", "--print-address=1", nullptr};
    GError* raw_error = nullptr;
    gint out_fd = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                  GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                                  &pid_, nullptr, &out_fd, nullptr, &raw_error)) {
      GErrorPtr error(raw_error);
      throw std::runtime_error(std::string("cannot start dbus-daemon: ") + error->message);
    }
    char c = 0;
    while (read(out_fd, &c, 1) == 1 && c != '\n') address_ += c;
    close(out_fd);
    if (address_.empty()) throw std::runtime_error("dbus-daemon printed no address");
    g_setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), TRUE);
  }
  ~PrivateSessionBus() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      g_spawn_close_pid(pid_);
    }
    if (!config_path_.empty()) unlink(config_path_.c_str());
    if (old_address_)
      g_setenv("DBUS_SESSION_BUS_ADDRESS", old_address_->c_str(), TRUE);
    else
      g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& address() const { return address_; }

 private:
  GPid pid_ = 0;
  std::string config_path_;
  std::string address_;
  std::optional<std::string> old_address_;
};

// The process's shared session connection (the one GIO caches), told not to
// end the process when the test's bus goes away.
inline GRef<GDBusConnection> shared_session_connection() {
  GError* raw_error = nullptr;
  auto connection = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!connection) throw std::runtime_error(std::string("no session bus: ") + error->message);
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  return connection;
}

// A connection of its own to the bus at `address`, a peer apart from the
// process's shared session connection.
inline GRef<GDBusConnection> connect_to_bus(const std::string& address) {
  GError* raw_error = nullptr;
  auto connection = GRef<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!connection) throw std::runtime_error(std::string("cannot connect to the test bus: ") + error->message);
  return connection;
}

struct CallResult {
  GVariantPtr reply;  // null on failure
  std::string error;  // the D-Bus error message on failure
};

// A method call that turns the default main context while it waits.
inline CallResult call_iterating(GDBusConnection* connection, const std::string& destination,
                                 const std::string& path, const std::string& interface, const std::string& method,
                                 GVariant* parameters, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  struct Pending {
    bool done = false;
    CallResult result;
  } pending;
  g_dbus_connection_call(
      connection, destination.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters, nullptr,
      G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout.count()), nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        GError* raw_error = nullptr;
        p->result.reply.reset(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &raw_error));
        GErrorPtr error(raw_error);
        if (error) p->result.error = error->message;
        p->done = true;
      },
      &pending);
  // The call's own timeout ends it; the margin only guards against a lost reply.
  if (!iterate_until([&] { return pending.done; }, timeout + std::chrono::seconds(1))) {
    // The reply may still come: keep turning until it does, since it writes to `pending`.
    while (!pending.done) g_main_context_iteration(nullptr, TRUE);
  }
  return std::move(pending.result);
}

// org.freedesktop.DBus.Properties.Get, unwrapped from its variant.
inline GVariantPtr get_property_iterating(GDBusConnection* connection, const std::string& destination,
                                          const std::string& path, const std::string& interface,
                                          const std::string& property) {
  auto result = call_iterating(connection, destination, path, "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", interface.c_str(), property.c_str()));
  if (!result.reply) return {};
  GVariant* value = nullptr;
  g_variant_get(result.reply.get(), "(v)", &value);
  return GVariantPtr(value);
}

// One entry of a com.canonical.dbusmenu menu.
struct MenuEntry {
  int id = 0;
  std::string label;
  bool enabled = true;
};

// The root's children as the menu at `path` reports them through GetLayout;
// nothing when the call fails.
inline std::optional<std::vector<MenuEntry>> menu_layout(GDBusConnection* client, const std::string& service,
                                                         const std::string& path) {
  auto result = call_iterating(client, service, path, "com.canonical.dbusmenu", "GetLayout",
                               g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  if (!result.reply) return std::nullopt;
  guint revision = 0;
  gint root_id = 0;
  GVariant* raw_root_props = nullptr;
  GVariant* raw_children = nullptr;
  g_variant_get(result.reply.get(), "(u(i@a{sv}@av))", &revision, &root_id, &raw_root_props, &raw_children);
  const GVariantPtr root_props(raw_root_props), children(raw_children);
  std::vector<MenuEntry> entries;
  for (gsize i = 0; i < g_variant_n_children(children.get()); ++i) {
    const GVariantPtr boxed(g_variant_get_child_value(children.get(), i));
    const GVariantPtr child(g_variant_get_variant(boxed.get()));
    MenuEntry entry;
    GVariant* raw_props = nullptr;
    GVariant* raw_grandchildren = nullptr;
    g_variant_get(child.get(), "(i@a{sv}@av)", &entry.id, &raw_props, &raw_grandchildren);
    const GVariantPtr props(raw_props), grandchildren(raw_grandchildren);
    const gchar* label = nullptr;
    if (g_variant_lookup(props.get(), "label", "&s", &label)) entry.label = label;
    gboolean enabled = TRUE;
    if (g_variant_lookup(props.get(), "enabled", "b", &enabled)) entry.enabled = enabled;
    entries.push_back(entry);
  }
  return entries;
}

// Counts the signals of one name that reach `connection`, dispatched on the
// default main context.
class SignalCounter {
 public:
  SignalCounter(GDBusConnection* connection, const std::string& interface, const std::string& member)
      : connection_(GRef<GDBusConnection>::retain(connection)) {
    id_ = g_dbus_connection_signal_subscribe(
        connection, nullptr, interface.c_str(), member.c_str(), nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer self) {
          ++static_cast<SignalCounter*>(self)->count_;
        },
        this, nullptr);
    // The bus handles a peer's messages in order: once this answers, the
    // match rule is in place and no signal sent after now is missed.
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
  }
  ~SignalCounter() { g_dbus_connection_signal_unsubscribe(connection_.get(), id_); }
  SignalCounter(const SignalCounter&) = delete;
  SignalCounter& operator=(const SignalCounter&) = delete;
  int count() const { return count_; }

 private:
  GRef<GDBusConnection> connection_;
  guint id_ = 0;
  int count_ = 0;
};

// org.kde.StatusNotifierWatcher on a connection and thread of its own, so it
// answers whatever the test's main thread is doing. Registrations are recorded.
class FakeStatusNotifierWatcher {
 public:
  struct Registration {
    std::string service;  // as the item sent it
    std::string sender;   // the item's unique bus name
  };

  explicit FakeStatusNotifierWatcher(std::string address) : address_(std::move(address)) {
    std::promise<std::string> started;
    auto ready = started.get_future();
    thread_ = std::thread([this, &started] { serve(started); });
    const std::string failure = ready.get();
    if (!failure.empty()) {
      thread_.join();
      throw std::runtime_error(failure);
    }
  }
  ~FakeStatusNotifierWatcher() {
    g_main_context_invoke(
        context_.get(),
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_.get());
    thread_.join();
  }
  FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
  FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

  std::vector<Registration> items() const {
    std::lock_guard lock(mutex_);
    return items_;
  }

  static constexpr const char* kName = "org.kde.StatusNotifierWatcher";
  static constexpr const char* kPath = "/StatusNotifierWatcher";

 private:
  static constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

  void serve(std::promise<std::string>& started) {
    context_.reset(g_main_context_new());
    g_main_context_push_thread_default(context_.get());
    loop_.reset(g_main_loop_new(context_.get(), FALSE));
    std::string failure;
    GRef<GDBusConnection> connection;
    std::unique_ptr<GDBusNodeInfo, NodeInfoUnref> info;
    guint object_id = 0;
    try {
      connection = connect_to_bus(address_);
      GError* raw_error = nullptr;
      info.reset(g_dbus_node_info_new_for_xml(kIntrospection, &raw_error));
      GErrorPtr error(raw_error);
      if (!info) throw std::runtime_error(error->message);
      static const GDBusInterfaceVTable vtable = {on_method_call, on_get_property, nullptr, {}};
      object_id = g_dbus_connection_register_object(connection.get(), kPath, info->interfaces[0], &vtable, this,
                                                    nullptr, &raw_error);
      error.reset(raw_error);
      if (!object_id) throw std::runtime_error(error->message);
      GVariant* reply = g_dbus_connection_call_sync(
          connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", kName, 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
          nullptr, &raw_error);
      error.reset(raw_error);
      if (!reply) throw std::runtime_error(error->message);
      guint32 code = 0;
      g_variant_get(reply, "(u)", &code);
      g_variant_unref(reply);
      if (code != 1) throw std::runtime_error("the watcher name is taken");
    } catch (const std::exception& e) {
      failure = std::string("fake watcher: ") + e.what();
    }
    started.set_value(failure);
    if (failure.empty()) g_main_loop_run(loop_.get());
    if (object_id) g_dbus_connection_unregister_object(connection.get(), object_id);
    // Closing drops the watcher name at once, as a watcher that quits does.
    if (connection) g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    connection = {};
    g_main_context_pop_thread_default(context_.get());
  }

  static void on_method_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                             const gchar* method, GVariant* params, GDBusMethodInvocation* invocation,
                             gpointer data) {
    auto* self = static_cast<FakeStatusNotifierWatcher*>(data);
    if (std::string(method) == "RegisterStatusNotifierItem") {
      const gchar* service = nullptr;
      g_variant_get(params, "(&s)", &service);
      {
        std::lock_guard lock(self->mutex_);
        self->items_.push_back({service, sender ? sender : ""});
      }
      g_dbus_connection_emit_signal(connection, nullptr, kPath, kName, "StatusNotifierItemRegistered",
                                    g_variant_new("(s)", service), nullptr);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* property, GError**, gpointer data) {
    auto* self = static_cast<FakeStatusNotifierWatcher*>(data);
    const std::string name = property;
    if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (name == "ProtocolVersion") return g_variant_new_int32(0);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    std::lock_guard lock(self->mutex_);
    for (const auto& item : self->items_) g_variant_builder_add(&builder, "s", item.service.c_str());
    return g_variant_builder_end(&builder);
  }

  struct ContextUnref {
    void operator()(GMainContext* c) const { g_main_context_unref(c); }
  };
  struct LoopUnref {
    void operator()(GMainLoop* l) const { g_main_loop_unref(l); }
  };
  struct NodeInfoUnref {
    void operator()(GDBusNodeInfo* i) const { g_dbus_node_info_unref(i); }
  };

  std::string address_;
  std::unique_ptr<GMainContext, ContextUnref> context_;
  std::unique_ptr<GMainLoop, LoopUnref> loop_;
  mutable std::mutex mutex_;
  std::vector<Registration> items_;
  std::thread thread_;
};

}  // namespace varu::testing
