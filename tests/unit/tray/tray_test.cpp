// The tray icon as a desktop sees it: a StatusNotifierItem and its dbusmenu on
// a private session bus, and the XEmbed fallback where a display is available.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/runtime/main_loop.h"
#include "host/tray/gtk_tray_icon.h"
#include "host/tray/status_icon_fallback.h"
#include "host/tray/status_notifier_item.h"
#include "tests/support/dbus_session.h"

namespace varu {
namespace {

using testing::call_iterating;
using testing::FakeStatusNotifierWatcher;
using testing::get_property_iterating;
using testing::iterate_until;
using testing::menu_layout;
using testing::MenuEntry;
using testing::SignalCounter;

// Both interface names serve for property reads, method calls and signal counters below; the
// object and menu paths come from StatusNotifierItem.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// Every pixel differs in every channel, so a swapped channel shows.
RgbaImage test_image(int width, int height) {
  // Pixels start empty and are appended in RGBA order, four bytes per pixel, so a 32x32 image
  // holds 4096 bytes. Pixel 1, for example, is {1, 4, 9, 254}, and the casts wrap larger values
  // modulo 256.
  RgbaImage image{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    image.pixels.push_back(static_cast<std::uint8_t>(i));
    image.pixels.push_back(static_cast<std::uint8_t>(i * 3 + 1));
    image.pixels.push_back(static_cast<std::uint8_t>(i * 7 + 2));
    image.pixels.push_back(static_cast<std::uint8_t>(255 - i));
  }
  return image;
}

// The id is left unset, so the name passed to create_tray_icon becomes the item's Id. These values
// are the ones ServesItsProperties expects to read back.
TraySettings main_tray_settings() {
  TraySettings settings;
  settings.icon = test_image(32, 32);
  settings.tooltip = "Varu Notes";
  settings.icon_name = "com.divaverir.varunotes";
  settings.icon_theme_path = "/home/someone/.local/share/icons";
  return settings;
}

std::vector<std::string> labels_of(const std::vector<MenuEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.label);
  return out;
}

// ToolTip is a tuple whose child at index 2 is the title. "&s" borrows the string from the
// variant, and the return copies it into a std::string while the variant is still alive. The
// placeholder makes a failed read show up plainly in the EXPECT output.
std::string tooltip_title(GDBusConnection* client, const std::string& service) {
  auto value = get_property_iterating(client, service, StatusNotifierItem::kObjectPath, kItemInterface, "ToolTip");
  if (!value) return "<no ToolTip>";
  const gchar* title = nullptr;
  g_variant_get_child(value.get(), 2, "&s", &title);
  return title;
}

// One private bus for the whole process: GIO caches the session connection,
// so the bus must not change under it. It goes down at process exit.
struct TestBus {
  // Members are built in declaration order, so the private bus exists before the shared session
  // connection at the next line is made.
  testing::PrivateSessionBus bus;
  GRef<GDBusConnection> session = testing::shared_session_connection();
};
// As a function-local static it is built on the first call only and destroyed at process exit.
TestBus& test_bus() {
  static TestBus instance;
  return instance;
}

// GTK for the fallback, without the accessibility bus it would start.
bool init_gtk() {
  // The lambda runs once, and NO_AT_BRIDGE must be set before gtk_init_check. The cached false
  // result, meaning no display, makes StatusIconFallbackTest skip.
  static const bool has_display = [] {
    g_setenv("NO_AT_BRIDGE", "1", TRUE);
    return gtk_init_check(nullptr, nullptr) == TRUE;
  }();
  return has_display;
}

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mark_main_thread();
    test_bus();
    init_gtk();  // with a display, the icon also makes its fallback
    // client_ plays the desktop. It is a separate connection from test_bus().session, which is the
    // one the icon's registration comes from, as the sender check in
    // RegistersWithTheWatcherUnderItsOwnName shows.
    client_ = testing::connect_to_bus(test_bus().bus.address());
  }
  void TearDown() override {
    // The icon goes before the watcher. The short settle then lets bus traffic from the teardown
    // run before the next test starts.
    tray_.reset();
    watcher_.reset();
    testing::settle(std::chrono::milliseconds(50));
  }

  // Starts the watcher, then the icon; answers the name the icon registered.
  std::string start_registered_icon() {
    // The watcher exists before the icon here; the case of a watcher that appears later is covered
    // by its own test.
    watcher_ = std::make_unique<FakeStatusNotifierWatcher>(test_bus().bus.address());
    tray_ = create_tray_icon(main_tray_settings(), "main");
    // The handlers are attached after creation, so nothing the icon emits before this point lands
    // in events_ or menu_clicks_.
    tray_->on_event([this](const TrayEvent& event) { events_.push_back(event); });
    tray_->on_menu_item([this](const std::string& id) { menu_clicks_.push_back(id); });
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void. On failure the empty name lets callers stop at ASSERT_FALSE(service.empty()).
    EXPECT_TRUE(iterate_until([&] { return !watcher_->items().empty(); })) << "the item never registered";
    if (watcher_->items().empty()) return {};
    return watcher_->items().front().service;
  }

  // Waits until the menu server answers with `count` items.
  std::vector<MenuEntry> layout_with(const std::string& service, std::size_t count) {
    std::vector<MenuEntry> entries;
    // Polls the layout. entries keeps the last layout read even if the count never matched, so the
    // caller's comparison shows what was really served. A count of 0 waits for an empty menu.
    iterate_until([&] {
      auto layout = menu_layout(client_.get(), service, StatusNotifierItem::kMenuPath);
      if (layout) entries = *layout;
      return layout && layout->size() == count;
    });
    return entries;
  }

  GRef<GDBusConnection> client_;
  std::unique_ptr<FakeStatusNotifierWatcher> watcher_;
  std::unique_ptr<TrayIcon> tray_;
  std::vector<TrayEvent> events_;
  std::vector<std::string> menu_clicks_;
};

TEST_F(TrayIconTest, RegistersWithTheWatcherUnderItsOwnName) {
  const std::string service = start_registered_icon();
  // rfind with position 0 is a starts-with test. With pid 4242, the name must begin with
  // "org.kde.StatusNotifierItem-4242-".
  EXPECT_EQ(service.rfind("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-", 0), 0u) << service;
  EXPECT_EQ(tray_->id(), "main");

  // The registered name really is the item's.
  auto owner = call_iterating(client_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", service.c_str()));
  ASSERT_TRUE(owner.reply) << owner.error;
  // The watcher's recorded sender must be the shared session connection's unique name, not
  // client_'s.
  EXPECT_EQ(watcher_->items().front().sender, g_dbus_connection_get_unique_name(test_bus().session.get()));
}

TEST_F(TrayIconTest, TrayIdComesFromTheSettingsWhenGiven) {
  auto settings = main_tray_settings();
  // A set id wins over the name given to create_tray_icon.
  settings.id = "other";
  tray_ = create_tray_icon(settings, "main");
  EXPECT_EQ(tray_->id(), "other");
}

TEST_F(TrayIconTest, ServesItsProperties) {
  const std::string service = start_registered_icon();
  ASSERT_FALSE(service.empty());
  auto get = [&](const char* name) {
    return get_property_iterating(client_.get(), service, StatusNotifierItem::kObjectPath, kItemInterface, name);
  };
  auto text = [&](const char* name) -> std::string {
    auto value = get(name);
    return value ? g_variant_get_string(value.get(), nullptr) : "<missing>";
  };
  EXPECT_EQ(text("Category"), "ApplicationStatus");
  EXPECT_EQ(text("Id"), "main");
  EXPECT_EQ(text("Title"), "Varu Notes");
  EXPECT_EQ(text("Status"), "Active");
  // named from the icon theme for trays that draw at their own size, the pixmap beside it
  EXPECT_EQ(text("IconName"), "com.divaverir.varunotes");
  EXPECT_EQ(text("IconThemePath"), "/home/someone/.local/share/icons");
  auto menu = get("Menu");
  ASSERT_TRUE(menu);
  // g_variant_get_string also accepts an object-path variant, which is the type Menu is read as
  // here.
  EXPECT_STREQ(g_variant_get_string(menu.get(), nullptr), "/MenuBar");
  auto is_menu = get("ItemIsMenu");
  ASSERT_TRUE(is_menu);
  EXPECT_FALSE(g_variant_get_boolean(is_menu.get()));
  EXPECT_EQ(tooltip_title(client_.get(), service), "Varu Notes");

  auto pixmaps = get("IconPixmap");
  ASSERT_TRUE(pixmaps);
  // The array holds one (width, height, bytes) entry, since the settings carry a single 32x32
  // image.
  ASSERT_EQ(g_variant_n_children(pixmaps.get()), 1u);
  gint width = 0, height = 0;
  GVariant* data = nullptr;
  // "@ay" yields a new reference to the byte array, which is released at the end of the test.
  g_variant_get_child(pixmaps.get(), 0, "(ii@ay)", &width, &height, &data);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  gsize size = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(data, &size, 1));
  const auto rgba = test_image(32, 32).pixels;
  ASSERT_EQ(size, rgba.size());
  std::vector<std::uint8_t> argb(bytes, bytes + size);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    // Served pixels are ARGB: each RGBA quad is rotated so alpha comes first. Pixel 1's {1, 4, 9,
    // 254} must arrive as {254, 1, 4, 9}.
    const std::vector<std::uint8_t> expected{rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]};
    ASSERT_EQ(std::vector<std::uint8_t>(argb.begin() + i, argb.begin() + i + 4), expected) << "pixel " << i / 4;
  }
  g_variant_unref(data);
}

TEST(ArgbPixmap, ImageWhoseBufferDoesNotMatchItsSizeGivesNoPixmap) {
  // 32x32 needs 4096 bytes, so a 100-byte buffer is a mismatch and yields no bytes, as does a 0x0
  // image. The 1x1 case shows the rotation: {10, 20, 30, 40} becomes {40, 10, 20, 30}.
  RgbaImage short_buffer{32, 32, std::vector<std::uint8_t>(100)};
  RgbaImage empty{0, 0, {}};
  EXPECT_TRUE(argb_pixmap_bytes(short_buffer).empty());
  EXPECT_TRUE(argb_pixmap_bytes(empty).empty());
  EXPECT_EQ(argb_pixmap_bytes({1, 1, {10, 20, 30, 40}}), (std::vector<std::uint8_t>{40, 10, 20, 30}));
}

TEST_F(TrayIconTest, ItemMethodsReachTheClickHandlerAsDownThenUp) {
  const std::string service = start_registered_icon();
  ASSERT_FALSE(service.empty());
  struct Case {
    const char* method;
    // A plain function pointer, which the capture-free lambdas convert to, builds a fresh argument
    // variant for each call.
    GVariant* (*args)();
    TrayEvent::Button button;
  };
  // Activate maps to Left, SecondaryActivate to Middle and ContextMenu to Right. Each must yield
  // exactly a Down click followed by an Up click.
  const Case cases[] = {
      {"Activate", [] { return g_variant_new("(ii)", 10, 20); }, TrayEvent::Button::Left},
      {"SecondaryActivate", [] { return g_variant_new("(ii)", 10, 20); }, TrayEvent::Button::Middle},
      {"ContextMenu", [] { return g_variant_new("(ii)", 10, 20); }, TrayEvent::Button::Right},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    events_.clear();
    auto result = call_iterating(client_.get(), service, StatusNotifierItem::kObjectPath, kItemInterface, c.method,
                                 c.args());
    ASSERT_TRUE(result.reply) << result.error;
    // Checked right after the reply with no further loop iteration, so both events must already
    // have been delivered by the time the call is answered.
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].kind, TrayEvent::Kind::Click);
    EXPECT_EQ(events_[0].button, c.button);
    EXPECT_EQ(events_[0].state, TrayEvent::State::Down);
    EXPECT_EQ(events_[1].kind, TrayEvent::Kind::Click);
    EXPECT_EQ(events_[1].button, c.button);
    EXPECT_EQ(events_[1].state, TrayEvent::State::Up);
  }

  events_.clear();
  // Scroll gets a reply but produces no TrayEvent.
  auto scroll = call_iterating(client_.get(), service, StatusNotifierItem::kObjectPath, kItemInterface, "Scroll",
                               g_variant_new("(is)", 1, "vertical"));
  EXPECT_TRUE(scroll.reply) << scroll.error;
  EXPECT_TRUE(events_.empty());
}

TEST_F(TrayIconTest, MenuIsEmptyUntilSetThenHoldsTheItemsInOrder) {
  const std::string service = start_registered_icon();
  ASSERT_FALSE(service.empty());
  EXPECT_TRUE(layout_with(service, 0).empty());

  // std::nullopt is the accepted answer. Each entry is given as (id, label, enabled).
  ASSERT_EQ(tray_->set_menu({{"panel", "打开管理面板", true}, {"new", "新建便签", true}, {"quit", "退出", true}}),
            std::nullopt);
  auto entries = layout_with(service, 3);
  EXPECT_EQ(labels_of(entries), (std::vector<std::string>{"打开管理面板", "新建便签", "退出"}));
  for (const auto& entry : entries) EXPECT_TRUE(entry.enabled) << entry.label;

  // A desktop clicking "new" reaches the menu handler with the item's id.
  ASSERT_EQ(entries.size(), 3u);
  // Event takes the numeric id from the served layout, the event name, a data variant and a
  // timestamp. The handler must receive the string id "new", not the number.
  auto clicked = call_iterating(client_.get(), service, StatusNotifierItem::kMenuPath, kMenuInterface, "Event",
                                g_variant_new("(isvu)", entries[1].id, "clicked", g_variant_new_int32(0), 0u));
  ASSERT_TRUE(clicked.reply) << clicked.error;
  // The menu handler may run after the reply, so the loop is iterated until it has been called.
  EXPECT_TRUE(iterate_until([&] { return !menu_clicks_.empty(); }));
  EXPECT_EQ(menu_clicks_, (std::vector<std::string>{"new"}));
}

TEST_F(TrayIconTest, NewMenuTextsAndTooltipReplaceTheOldOnesAndAreSignalled) {
  const std::string service = start_registered_icon();
  ASSERT_FALSE(service.empty());
  ASSERT_EQ(tray_->set_menu({{"panel", "打开管理面板", true}, {"new", "新建便签", true}, {"quit", "退出", true}}),
            std::nullopt);
  const auto before = layout_with(service, 3);
  ASSERT_EQ(before.size(), 3u);

  // Both counters exist before the changes, so they catch the signals those changes emit.
  SignalCounter properties_updated(client_.get(), kMenuInterface, "ItemsPropertiesUpdated");
  SignalCounter new_tooltip(client_.get(), kItemInterface, "NewToolTip");
  // The empty label must stay empty, and "Quit_now" must be served as "Quit__now".
  ASSERT_EQ(tray_->set_menu({{"panel", "Open panel", true}, {"new", "", true}, {"quit", "Quit_now", true}}),
            std::nullopt);
  ASSERT_EQ(tray_->set_tooltip("Notes tooltip"), std::nullopt);

  EXPECT_TRUE(iterate_until([&] { return properties_updated.count() > 0 && new_tooltip.count() > 0; }));
  // An underscore is doubled so the desktop shows it instead of taking it as a mnemonic.
  std::vector<MenuEntry> after;
  // The layout can still show the old texts when the signals arrive, so it is re-read until the
  // new labels appear.
  iterate_until([&] {
    after = layout_with(service, 3);
    return labels_of(after) == std::vector<std::string>{"Open panel", "", "Quit__now"};
  });
  EXPECT_EQ(labels_of(after), (std::vector<std::string>{"Open panel", "", "Quit__now"}));
  EXPECT_EQ(tooltip_title(client_.get(), service), "Notes tooltip");

  // The entries keep their numbers: a desktop that read the menu before the
  // texts changed still reaches "quit" with the number it has.
  ASSERT_EQ(after.size(), 3u);
  // Relabelling keeps every entry's numeric id, so the id read before the change still reaches
  // "quit".
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(after[i].id, before[i].id) << i;
  auto clicked = call_iterating(client_.get(), service, StatusNotifierItem::kMenuPath, kMenuInterface, "Event",
                                g_variant_new("(isvu)", before[2].id, "clicked", g_variant_new_int32(0), 0u));
  ASSERT_TRUE(clicked.reply) << clicked.error;
  EXPECT_TRUE(iterate_until([&] { return !menu_clicks_.empty(); }));
  EXPECT_EQ(menu_clicks_, (std::vector<std::string>{"quit"}));
}

TEST_F(TrayIconTest, TextThatIsNotUtf8IsRepairedNotDropped) {
  const std::string service = start_registered_icon();
  ASSERT_FALSE(service.empty());
  ASSERT_EQ(tray_->set_menu({{"panel", "a\xff", true}, {"new", "n", true}, {"quit", "q", true}}), std::nullopt);
  ASSERT_EQ(tray_->set_tooltip("tip\xfe"), std::nullopt);
  EXPECT_EQ(labels_of(layout_with(service, 3)), (std::vector<std::string>{"a\uFFFD", "n", "q"}));
  EXPECT_EQ(tooltip_title(client_.get(), service), "tip\uFFFD");
}

TEST_F(TrayIconTest, AnIconNamedLaterIsSignalledAndAFolderThatIsNotUtf8NamesNone) {
  const std::string service = start_registered_icon();
  ASSERT_FALSE(service.empty());
  auto text = [&](const char* name) -> std::string {
    auto value = get_property_iterating(client_.get(), service, StatusNotifierItem::kObjectPath, kItemInterface, name);
    return value ? g_variant_get_string(value.get(), nullptr) : "<missing>";
  };
  struct Case {
    const char* what;
    std::string name, folder;
    // served_folder is what IconThemePath must read afterwards. For a non-UTF-8 folder it is
    // empty, while the icon name still goes through.
    std::string served_folder;
  } cases[] = {
      {"a name and its folder", "other.icon", "/home/someone/icons", "/home/someone/icons"},
      // a home folder's name in another encoding: repaired, it would name a
      // folder that is not there
      {"a folder that is not UTF-8", "other.icon", "/home/caf\xe9/icons", ""},
  };
  for (const auto& c : cases) {
    // The counters are made per case so each case counts only its own signals. Both signals are
    // expected even when the folder is served empty.
    SignalCounter new_icon(client_.get(), kItemInterface, "NewIcon");
    SignalCounter new_path(client_.get(), kItemInterface, "NewIconThemePath");
    ASSERT_EQ(tray_->set_icon_name(c.name, c.folder), std::nullopt);
    EXPECT_TRUE(iterate_until([&] { return new_icon.count() > 0 && new_path.count() > 0; })) << c.what;
    EXPECT_EQ(text("IconName"), c.name) << c.what;
    EXPECT_EQ(text("IconThemePath"), c.served_folder) << c.what;
  }
}

TEST_F(TrayIconTest, CallsFromAnotherThreadRunOnTheEventLoopAndWait) {
  const std::string service = start_registered_icon();
  ASSERT_FALSE(service.empty());
  // Both answers start as text, so a value left unchanged shows the call never returned.
  std::optional<std::string> menu_answer = "not answered", tooltip_answer = "not answered";
  bool worker_done = false;
  std::thread worker([&] {
    menu_answer = tray_->set_menu({{"panel", "p", true}, {"new", "n", true}, {"quit", "q", true}});
    tooltip_answer = tray_->set_tooltip("from a worker");
    // The flag is set on the main loop, which iterate_until runs. The join comes only after the
    // flag is set, since the worker's calls wait on that loop.
    post_to_main([&] { worker_done = true; });
  });
  EXPECT_TRUE(iterate_until([&] { return worker_done; }));
  worker.join();
  EXPECT_EQ(menu_answer, std::nullopt);
  EXPECT_EQ(tooltip_answer, std::nullopt);
  EXPECT_EQ(labels_of(layout_with(service, 3)), (std::vector<std::string>{"p", "n", "q"}));
  EXPECT_EQ(tooltip_title(client_.get(), service), "from a worker");
}

TEST_F(TrayIconTest, RegistersWhenTheWatcherAppearsLaterAndAgainAfterItRestarts) {
  // The icon starts with no watcher on the bus. A tooltip set while it is unregistered must still
  // be served once it registers.
  tray_ = create_tray_icon(main_tray_settings(), "main");
  testing::settle();
  ASSERT_EQ(tray_->set_tooltip("set before any watcher"), std::nullopt);

  watcher_ = std::make_unique<FakeStatusNotifierWatcher>(test_bus().bus.address());
  ASSERT_TRUE(iterate_until([&] { return !watcher_->items().empty(); }));
  const std::string service = watcher_->items().front().service;
  EXPECT_EQ(tooltip_title(client_.get(), service), "set before any watcher");

  // After the watcher goes away and a new one appears, the icon must register again under the same
  // service name.
  watcher_.reset();
  testing::settle();
  watcher_ = std::make_unique<FakeStatusNotifierWatcher>(test_bus().bus.address());
  ASSERT_TRUE(iterate_until([&] { return !watcher_->items().empty(); }));
  EXPECT_EQ(watcher_->items().front().service, service);
}

TEST_F(TrayIconTest, DestroyedItemLeavesTheBus) {
  const std::string service = start_registered_icon();
  ASSERT_FALSE(service.empty());
  tray_.reset();
  testing::settle();
  // Once the icon is destroyed and the bus has settled, a Properties.Get on its old name must get
  // no reply.
  auto result = call_iterating(client_.get(), service, StatusNotifierItem::kObjectPath, "org.freedesktop.DBus.Properties",
                               "Get", g_variant_new("(ss)", kItemInterface, "Id"));
  EXPECT_FALSE(result.reply);
}

// --- the XEmbed fallback -------------------------------------------------------

class StatusIconFallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests skip without a display. The handlers record into events_ and menu_clicks_, just as in
    // TrayIconTest.
    if (!init_gtk()) GTEST_SKIP() << "no display for GTK";
    fallback_ = std::make_unique<StatusIconFallback>(
        StatusIconFallbackOptions{"Varu Notes", "Varu Notes", test_image(32, 32), true},
        StatusIconFallbackHandlers{[this](const TrayEvent& e) { events_.push_back(e); },
                                   [this](const std::string& id) { menu_clicks_.push_back(id); }});
  }
  void TearDown() override { fallback_.reset(); }

  // Builds a GdkEvent and emits the status icon's signal directly, with no real pointer. Every
  // type except GDK_BUTTON_RELEASE, including GDK_2BUTTON_PRESS, goes to "button-press-event". The
  // signal's return value is collected into handled but never checked.
  void button(GdkEventType type, guint number) {
    GdkEvent* event = gdk_event_new(type);
    event->button.button = number;
    event->button.time = GDK_CURRENT_TIME;
    gboolean handled = FALSE;
    const char* signal = type == GDK_BUTTON_RELEASE ? "button-release-event" : "button-press-event";
    g_signal_emit_by_name(fallback_->status_icon(), signal, event, &handled);
    gdk_event_free(event);
  }

  bool menu_shown() const {
    // menu() stays null until a menu is set; a mapped menu is one that is popped up.
    return fallback_->menu() && gtk_widget_get_mapped(GTK_WIDGET(fallback_->menu()));
  }

  std::unique_ptr<StatusIconFallback> fallback_;
  std::vector<TrayEvent> events_;
  std::vector<std::string> menu_clicks_;
};

std::vector<std::string> describe(const std::vector<TrayEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) {
    // Any button that is neither Left nor Right reads as " middle", and any state other than Down
    // reads as " up".
    std::string text = e.kind == TrayEvent::Kind::Click ? "click" : e.kind == TrayEvent::Kind::DoubleClick ? "double" : "other";
    text += e.button == TrayEvent::Button::Left ? " left" : e.button == TrayEvent::Button::Right ? " right" : " middle";
    text += e.state == TrayEvent::State::Down ? " down" : " up";
    out.push_back(text);
  }
  return out;
}

TEST_F(StatusIconFallbackTest, ButtonsBecomeClicksAndTheMenuPopsUpOnRelease) {
  fallback_->set_menu({{"panel", "打开管理面板", true}, {"new", "新建便签", true}, {"quit", "退出", true}});

  button(GDK_BUTTON_PRESS, 1);
  // The menu opens on release, never on press; the left button opens it as well as the right.
  EXPECT_FALSE(menu_shown());
  button(GDK_BUTTON_RELEASE, 1);
  EXPECT_EQ(describe(events_), (std::vector<std::string>{"click left down", "click left up"}));
  EXPECT_TRUE(menu_shown()) << "menu on left click";
  // The menu is closed again so the next case starts with none shown.
  gtk_menu_popdown(fallback_->menu());

  events_.clear();
  button(GDK_BUTTON_PRESS, 3);
  button(GDK_BUTTON_RELEASE, 3);
  EXPECT_EQ(describe(events_), (std::vector<std::string>{"click right down", "click right up"}));
  EXPECT_TRUE(menu_shown());
  gtk_menu_popdown(fallback_->menu());

  events_.clear();
  // A double press yields a single DoubleClick Down event and opens no menu.
  button(GDK_2BUTTON_PRESS, 1);
  EXPECT_EQ(describe(events_), (std::vector<std::string>{"double left down"}));
}

TEST_F(StatusIconFallbackTest, NoMenuPopsUpBeforeOneIsSet) {
  button(GDK_BUTTON_PRESS, 3);
  button(GDK_BUTTON_RELEASE, 3);
  // Without set_menu, clicks are still reported but no menu is built.
  EXPECT_EQ(fallback_->menu(), nullptr);
  EXPECT_EQ(events_.size(), 2u);
}

TEST_F(StatusIconFallbackTest, MenuItemsCarryTheirIdsAndTheTooltipChanges) {
  fallback_->set_menu({{"panel", "a", true}, {"new", "b_c", true}, {"quit", "", true}});
  // The second set_menu relabels the same items. Unlike the bus menu, the labels here keep a
  // single underscore.
  fallback_->set_menu({{"panel", "A", true}, {"new", "B_C", true}, {"quit", "", true}});
  GList* children = gtk_container_get_children(GTK_CONTAINER(fallback_->menu()));
  std::vector<std::string> labels;
  for (GList* l = children; l; l = l->next) labels.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(l->data)));
  EXPECT_EQ(labels, (std::vector<std::string>{"A", "B_C", ""}));
  ASSERT_EQ(g_list_length(children), 3u);
  // Activating the second item must report the id "new".
  gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(children, 1)));
  g_list_free(children);
  EXPECT_EQ(menu_clicks_, (std::vector<std::string>{"new"}));

  fallback_->set_tooltip("new tip");
  // gtk_status_icon_get_tooltip_text is deprecated, so the warning is silenced around that call
  // only.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GCharPtr tip(gtk_status_icon_get_tooltip_text(fallback_->status_icon()));
  G_GNUC_END_IGNORE_DEPRECATIONS
  EXPECT_STREQ(tip.get(), "new tip");
}

}  // namespace
}  // namespace varu
