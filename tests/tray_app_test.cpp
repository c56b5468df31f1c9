// The real executable's tray icon, as a desktop sees it: a StatusNotifierItem
// on a private session bus, with a watcher double, and the panel on a private
// X server.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/dbus_session.h"
#include "tests/support/page_hook_check.h"
#include "tests/support/webdriver.h"
#include "tests/support/xvfb_server.h"

// Xlib last: its macros (None, Bool, Status, ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace varu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::call_iterating;
using testing::ChildProcess;
using testing::eventually;
using testing::FakeStatusNotifierWatcher;
using testing::get_property_iterating;
using testing::iterate_until;
using testing::MenuEntry;
using testing::menu_layout;

// kItemInterface names the interface read for the ToolTip, IconPixmap and Menu properties and
// called for Activate. kMenuInterface is used only for the Event call on the menu path.
// kPanelTitle is matched exactly against each top-level window's name.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kPanelTitle = "Varu Notes";

// The deleter for DisplayPtr, so the X connection closes with PanelWindows. unique_ptr skips the
// deleter when it holds null, so a failed XOpenDisplay needs no special case.
struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

// Xlib returns the protocol atoms, the child window list and window names in memory that must be
// released with XFree. XPtr ties that release to scope, so `continue` and early returns do not
// leak.
template <typename T>
struct XFreeDeleter {
  void operator()(T* data) const { XFree(data); }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreeDeleter<T>>;

// A window may go away between listing and asking about it; that is no failure.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// The program's panel as the X server sees it: the top-level windows titled
// "Varu Notes".
class PanelWindows {
 public:
  // Opens a separate client connection to the test's display; display_ stays null if that fails,
  // which connected() reports. The error handler is installed for the whole process, because
  // Xlib's default handler exits on errors such as a window vanishing mid-query.
  explicit PanelWindows(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {
    XSetErrorHandler(ignore_x_errors);
  }
  bool connected() const { return display_ != nullptr; }

  // The panel's map state (IsViewable, IsUnmapped, ...); nothing when no
  // top-level window has its title. A viewable one wins over others.
  std::optional<int> map_state() {
    std::optional<int> state;
    for (Window window : titled_windows()) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display_.get(), window, &attributes)) continue;
      // The first readable window sets the state, and later windows replace it only when viewable.
      // Example: windows reporting Unmapped, Viewable, Unmapped give Unmapped, then Viewable, and
      // the third is ignored. Windows whose attributes cannot be read are skipped, so an empty
      // result means none was readable.
      if (!state || attributes.map_state == IsViewable) state = attributes.map_state;
    }
    return state;
  }

  // The viewable panel window, if there is one.
  std::optional<Window> viewable() {
    // Unlike map_state, this returns the first viewable titled window itself, for sending it
    // events.
    for (Window window : titled_windows()) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display_.get(), window, &attributes) && attributes.map_state == IsViewable)
        return window;
    }
    return std::nullopt;
  }

  bool accepts_delete_window(Window window) {
    // Passing False creates the atom if the server lacks it, so the comparison below never
    // compares against None.
    const Atom delete_window = XInternAtom(display_.get(), "WM_DELETE_WINDOW", False);
    Atom* raw = nullptr;
    int count = 0;
    // XGetWMProtocols returns zero when the window has no WM_PROTOCOLS property, so raw is wrapped
    // only after success.
    if (!XGetWMProtocols(display_.get(), window, &raw, &count)) return false;
    const XPtr<Atom> protocols(raw);
    for (int i = 0; i < count; ++i)
      if (protocols.get()[i] == delete_window) return true;
    return false;
  }

  // What a window manager sends when the user clicks the close button.
  void send_delete_window(Window window) {
    // The ICCCM client message: type WM_PROTOCOLS, 32-bit data, the protocol atom in l[0] and a
    // timestamp in l[1]. With an empty event mask, XSendEvent delivers it to the client that
    // created the window, which is the program.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_.get(), window, False, NoEventMask, &event);
    // Sends the request now instead of leaving it buffered until the next round trip on this
    // connection.
    XFlush(display_.get());
  }

 private:
  // Only direct children of the root are checked, so a window placed inside another parent would
  // not be found. Windows without a WM_NAME, where XFetchName fails or yields null, are skipped.
  std::vector<Window> titled_windows() {
    Window root_return = 0, parent = 0;
    Window* raw = nullptr;
    unsigned int count = 0;
    std::vector<Window> found;
    // If the tree cannot be queried, the list is empty, so map_state and viewable both report
    // nothing.
    if (!XQueryTree(display_.get(), DefaultRootWindow(display_.get()), &root_return, &parent, &raw, &count))
      return found;
    const XPtr<Window> children(raw);
    for (unsigned int i = 0; i < count; ++i) {
      char* raw_name = nullptr;
      if (!XFetchName(display_.get(), children.get()[i], &raw_name) || !raw_name) continue;
      const XPtr<char> name(raw_name);
      if (std::string(name.get()) == kPanelTitle) found.push_back(children.get()[i]);
    }
    return found;
  }

  DisplayPtr display_;
};

// Each test gets a new temporary HOME, private session bus, watcher double, client connection and
// program instance. Only the X server is shared.
class TrayAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // display() is empty when Xvfb did not start. TearDown still runs after the skip, and home_ is
    // then empty.
    if (display().empty()) GTEST_SKIP() << "Xvfb could not be started";
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/varu-home-XXXXXX";
    home_ = mkdtemp(pattern);
    // The bus comes first because the watcher, the client and the program's environment all need
    // its address. The watcher exists before the program starts.
    bus_ = std::make_unique<testing::PrivateSessionBus>();
    watcher_ = std::make_unique<FakeStatusNotifierWatcher>(bus_->address());
    client_ = testing::connect_to_bus(bus_->address());
    // Without GTK's accessibility bridge the program has no accessibility
    // registry started through the test bus; one would outlive the test and
    // keep ctest waiting on the test's output.
    app_ = std::make_unique<ChildProcess>(VARU_EXECUTABLE, std::vector<std::string>{},
                                          std::map<std::string, std::string>{{"HOME", home_.string()},
                                                                             {"DISPLAY", display()},
                                                                             {"GDK_BACKEND", "x11"},
                                                                             {"NO_AT_BRIDGE", "1"},
                                                                             {"XDG_CONFIG_HOME", ""},
                                                                             {"XDG_DATA_HOME", ""},
                                                                             {"DBUS_SESSION_BUS_ADDRESS", bus_->address()}},
                                          home_);
    // GDK_BACKEND=x11 and DISPLAY put the panel on the Xvfb server, where PanelWindows looks for
    // it.
    ASSERT_TRUE(app_->started());
  }
  void TearDown() override {
    // Releases everything in reverse order of SetUp. The temporary home is removed last, and only
    // if it was created.
    app_.reset();
    client_ = {};
    watcher_.reset();
    bus_.reset();
    if (!home_.empty()) fs::remove_all(home_);
  }

  static const std::string& display() {
    // A function-local static, so one Xvfb runs per test process. It starts on the first call, is
    // shared by every TrayAppTest, and is stopped by its destructor at process exit.
    static testing::XvfbServer server;
    return server.display();
  }

  // The bus name the program's item registered with the watcher; empty if it never did.
  std::string registered_item() {
    // Stops waiting early if the program has already exited (wait(0ms) holds a status). An empty
    // watcher then yields an empty name. Only the first registered item is used.
    iterate_until([&] { return !watcher_->items().empty() || app_->wait(0ms); }, 30s);
    const auto items = watcher_->items();
    return items.empty() ? std::string() : items.front().service;
  }

  // The item's Menu object path, or empty.
  std::string menu_path(const std::string& service) {
    // Menu holds an object path, which g_variant_get_string also reads. A property that never
    // arrives gives an empty path.
    auto value = get_property_iterating(client_.get(), service, "/StatusNotifierItem", kItemInterface, "Menu");
    return value ? g_variant_get_string(value.get(), nullptr) : "";
  }

  // The menu once it holds three items (the program fills it after making the icon).
  std::vector<MenuEntry> full_menu(const std::string& service, const std::string& path) {
    std::vector<MenuEntry> entries;
    iterate_until(
        [&] {
          auto layout = menu_layout(client_.get(), service, path);
          // A failed read keeps the last layout rather than clearing it. After 20s this returns
          // whatever it had, possibly fewer than three entries, so callers check the count.
          if (layout) entries = *layout;
          return entries.size() >= 3;
        },
        20s);
    return entries;
  }

  fs::path home_;
  std::unique_ptr<testing::PrivateSessionBus> bus_;
  std::unique_ptr<FakeStatusNotifierWatcher> watcher_;
  GRef<GDBusConnection> client_;
  std::unique_ptr<ChildProcess> app_;
};

TEST_F(TrayAppTest, ItemRegistersWithTooltipIconAndTheThreeMenuItems) {
  const std::string service = registered_item();
  ASSERT_FALSE(service.empty()) << "the item never registered\n" << app_->err();
  EXPECT_EQ(watcher_->items().size(), 1u);

  auto tooltip = get_property_iterating(client_.get(), service, "/StatusNotifierItem", kItemInterface, "ToolTip");
  ASSERT_TRUE(tooltip);
  const gchar* title = nullptr;
  // In the ToolTip structure, child 2 is the title. "&s" borrows the string from tooltip, so title
  // is valid only while tooltip lives.
  g_variant_get_child(tooltip.get(), 2, "&s", &title);
  EXPECT_STREQ(title, "Varu Notes");

  auto pixmaps = get_property_iterating(client_.get(), service, "/StatusNotifierItem", kItemInterface, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  ASSERT_GE(g_variant_n_children(pixmaps.get()), 1u);
  gint width = 0, height = 0;
  GVariant* raw_data = nullptr;
  // "@ay" hands back a new reference to the byte array, which data then owns.
  g_variant_get_child(pixmaps.get(), 0, "(ii@ay)", &width, &height, &raw_data);
  const testing::GVariantPtr data(raw_data);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  // 32 × 32 pixels × 4 bytes per ARGB32 pixel = 4096 bytes.
  EXPECT_EQ(g_variant_get_size(data.get()), 32u * 32u * 4u) << "ARGB32 bytes for 32x32";

  const std::string path = menu_path(service);
  ASSERT_FALSE(path.empty());
  const auto entries = full_menu(service, path);
  std::vector<std::string> labels;
  for (const auto& entry : entries) {
    labels.push_back(entry.label);
    EXPECT_TRUE(entry.enabled) << entry.label;
  }
  // The order matters: the quit tests click entries[2], the third label.
  EXPECT_EQ(labels, (std::vector<std::string>{"打开管理面板", "新建便签", "退出"}));
}

TEST_F(TrayAppTest, ClosingThePanelHidesItAndActivateBringsItBack) {
  PanelWindows panel(display());
  ASSERT_TRUE(panel.connected());
  const std::string service = registered_item();
  ASSERT_FALSE(service.empty()) << "the item never registered\n" << app_->err();

  std::optional<Window> window;
  // The window is stored inside the predicate, so after success it holds the window that was found
  // viewable.
  ASSERT_TRUE(eventually([&] { return (window = panel.viewable()).has_value(); }, 30s))
      << "no viewable window titled \"Varu Notes\"\n" << app_->err();
  EXPECT_TRUE(panel.accepts_delete_window(*window)) << "a window manager would not send WM_DELETE_WINDOW";

  panel.send_delete_window(*window);
  // "Not viewable" also includes the window being gone (no state). The next check separates hidden
  // from destroyed, since an empty state differs from IsUnmapped.
  ASSERT_TRUE(eventually([&] { return panel.map_state() != IsViewable; }, 20s)) << "the panel stayed on screen";
  EXPECT_EQ(panel.map_state(), IsUnmapped) << "the panel should be hidden, not destroyed";
  EXPECT_FALSE(app_->wait(0ms)) << "closing the panel ended the program\n" << app_->err();

  // Activate takes x and y coordinates; (0, 0) is passed.
  auto activated = call_iterating(client_.get(), service, "/StatusNotifierItem", kItemInterface, "Activate",
                                  g_variant_new("(ii)", 0, 0));
  ASSERT_TRUE(activated.reply) << activated.error;
  EXPECT_TRUE(eventually([&] { return panel.map_state() == IsViewable; }, 20s)) << "Activate did not show the panel";
  EXPECT_FALSE(app_->wait(0ms)) << app_->err();
}

TEST_F(TrayAppTest, QuitMenuItemEndsTheProgramWithStatusZero) {
  const std::string service = registered_item();
  ASSERT_FALSE(service.empty()) << "the item never registered\n" << app_->err();
  const std::string path = menu_path(service);
  ASSERT_FALSE(path.empty());
  const auto entries = full_menu(service, path);
  ASSERT_EQ(entries.size(), 3u);

  // The program may end before it answers, so the reply is not required.
  call_iterating(client_.get(), service, path, kMenuInterface, "Event",
                 g_variant_new("(isvu)", entries[2].id, "clicked", g_variant_new_int32(0), 0u));
  // Waits up to 20s and returns the exit status if the program ended. Zero status is expected.
  const auto status = app_->wait(20s);
  ASSERT_TRUE(status) << "still running after \"退出\"\n" << app_->err();
  EXPECT_EQ(*status, 0) << app_->err();
}

// The quit item gives the pages their moment to write before the loop ends.
TEST(TrayQuitWithPages, TheQuitItemWaitsForThePagesHook) {
  // This XvfbServer is a separate static from TrayAppTest's, so this test runs its own X server.
  static testing::XvfbServer server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  char pattern[] = "/tmp/varu-home-XXXXXX";
  const fs::path home = mkdtemp(pattern);
  {
    // These objects live in an inner scope, so all of them are destroyed before the home directory
    // is removed.
    testing::PrivateSessionBus bus;
    FakeStatusNotifierWatcher watcher(bus.address());
    auto client = testing::connect_to_bus(bus.address());
    testing::WebDriverSession session(VARU_EXECUTABLE, {},
                                      {{"HOME", home.string()},
                                       {"DISPLAY", server.display()},
                                       {"NO_AT_BRIDGE", "1"},
                                       {"WAYLAND_DISPLAY", ""},
                                       {"XDG_CONFIG_HOME", ""},
                                       {"XDG_DATA_HOME", ""},
                                       {"DBUS_SESSION_BUS_ADDRESS", bus.address()}},
                                      home);
    ASSERT_TRUE(session.ready()) << session.error();
    // The hook's reply value must be "set" before the quit item is clicked.
    const auto set = session.execute_async(testing::kSetHook, Json::array({"quit", 50}));
    ASSERT_EQ(set.body["value"], "set") << dump_json(set.body);

    // Unlike registered_item, this waits the full 30s even if the program has already ended.
    iterate_until([&] { return !watcher.items().empty(); }, 30s);
    ASSERT_FALSE(watcher.items().empty()) << "the item never registered";
    const std::string service = watcher.items().front().service;
    auto menu = get_property_iterating(client.get(), service, "/StatusNotifierItem", kItemInterface, "Menu");
    ASSERT_TRUE(menu);
    const std::string path = g_variant_get_string(menu.get(), nullptr);
    std::vector<MenuEntry> entries;
    iterate_until([&] {
      if (auto layout = menu_layout(client.get(), service, path)) entries = *layout;
      return entries.size() >= 3;
    }, 20s);
    ASSERT_EQ(entries.size(), 3u);
    call_iterating(client.get(), service, path, kMenuInterface, "Event",
                   g_variant_new("(isvu)", entries[2].id, "clicked", g_variant_new_int32(0), 0u));
    EXPECT_TRUE(eventually([&] { return testing::has_ended(session.program_pid()); }, 10s))
        << "still running after the quit item";
    // Exactly one "quit" row must be in the home directory, showing the page's write landed before
    // the program ended.
    const auto rows = testing::hook_rows(home);
    EXPECT_EQ(rows, std::vector<std::string>{"quit"}) << "the page's write was lost";
  }
  fs::remove_all(home);
}

}  // namespace
}  // namespace varu
