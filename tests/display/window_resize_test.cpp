// A frameless window of the window host resized by its edges with a real
// pointer (xdotool), on an X server of this test's own with openbox managing
// it: the cursor the X server shows over the edge zones, presses that resize
// and never reach the page, and the size the host then reports.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host/base/glib_ptr.h"
#include "host/runtime/main_loop.h"
#include "host/webview/local_origin.h"
#include "host/window/gtk_window_host.h"
#include "tests/support/child_process.h"
#include "tests/support/embedded_page.h"
#include "tests/support/xvfb_server.h"

// Xlib last: its macros (None, Status, ...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>

namespace varu {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The whole page wants a text cursor, and tells the host of every press and motion it sees.
constexpr const char* kPage = R"HTML(<!doctype html><html><head><style>
html, body { margin: 0; height: 100%; cursor: text; }
</style></head><body><script>
const ipc = window.__VARU_IPC__;
addEventListener('mousedown', () => ipc.invoke('down', {}));
addEventListener('mousemove', () => ipc.invoke('move', {}));
ipc.invoke('ready', {});
</script></body></html>)HTML";

using testing::brotli;
using testing::iterate_for;

// Gives this suite's waits a default limit of 10 s.
template <typename Pred>
bool iterate_until(Pred done, std::chrono::milliseconds limit = 10s) {
  return testing::iterate_until(done, limit);
}

// What the X server shows as the pointer's cursor, to tell cursors apart.
struct CursorLook {
  // Two looks are equal only if size, hot spot and every pixel match. An empty pixel vector means
  // no image could be read.
  int width = 0, height = 0, xhot = 0, yhot = 0;
  std::vector<unsigned long> pixels;
  bool operator==(const CursorLook&) const = default;
};

void PrintTo(const CursorLook& look, std::ostream* out) {
  *out << look.width << "x" << look.height << " cursor, hot spot " << look.xhot << "," << look.yhot;
}

CursorLook shown_cursor() {
  Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  CursorLook look;
  // Reads the pointer's cursor through XFixes on GDK's own X connection. If the call returns null,
  // the default, empty look is returned.
  if (XFixesCursorImage* image = XFixesGetCursorImage(x)) {
    look = {image->width, image->height, image->xhot, image->yhot,
            std::vector<unsigned long>(image->pixels, image->pixels + image->width * image->height)};
    XFree(image);
  }
  return look;
}

class WindowResizeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mark_main_thread();
    // A display of this test's own, so no other test's pointer moves in between.
    xvfb_ = std::make_unique<testing::XvfbServer>();
    // An empty display name means the server did not start. context_ stays null and every test
    // skips.
    if (xvfb_->display().empty()) return;
    // These are set before gtk_init_check below, so GDK opens this X server rather than a Wayland
    // session or another display.
    setenv("DISPLAY", xvfb_->display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    // The process id in the name keeps parallel runs from sharing a log directory.
    const auto logs = std::filesystem::temp_directory_path() / ("varu-resize-" + std::to_string(getpid()));
    std::filesystem::create_directories(logs);
    wm_ = std::make_unique<testing::ChildProcess>("/usr/bin/openbox", std::vector<std::string>{"--sm-disable"},
                                                  std::map<std::string, std::string>{}, logs);
    // Waits up to 10 s for openbox to set _NET_SUPPORTING_WM_CHECK on the root window. xprop
    // prints "window id" only once that property exists.
    const bool wm_up = testing::eventually(
        [] { return testing::command_output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
                    std::string::npos; },
        10s);
    if (!wm_up || !gtk_init_check(nullptr, nullptr)) return;
    // major and minor carry the XFixes version the client asks for; on success they hold the
    // server's version.
    int event_base = 0, error_base = 0, major = 2, minor = 0;
    Display* x = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    // Without XFixes the shown cursor cannot be read, so the suite skips.
    if (!XFixesQueryExtension(x, &event_base, &error_base) || !XFixesQueryVersion(x, &major, &minor)) return;
    page_ = brotli(kPage);
    asset_ = EmbeddedAsset{"/resize.html", page_.data(), page_.size()};
    assets_ = AssetSet(&asset_, 1);
    auto data = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), nullptr));
    register_local_origin(context_, &assets_);
  }

  void SetUp() override {
    if (!context_) GTEST_SKIP() << "no X server with openbox and XFixes";
    windows = std::make_unique<GtkWindowHost>(GtkWindowHost::Options{context_, "key", false});
    // Counts what the page reports: downs for presses, moves for motions, and ready once its
    // script has run. Each message is resolved with null so the page's invoke completes.
    windows->set_message_handler([this](const std::string&, bool, const Json& message, Responder r) {
      const std::string cmd = message.value("cmd", "");
      if (cmd == "down") ++downs;
      if (cmd == "move") ++moves;
      if (cmd == "ready") ready = true;
      r.resolve(nullptr);
    });
    windows->set_notify_handler([this](const std::string&, const std::string& name, const Json& payload) {
      // Only the last payload is kept, so after a drag it holds the final size.
      if (name == "window-resized") resized = payload;
    });
  }

  void TearDown() override {
    if (!windows) return;
    for (const auto& label : windows->labels())
      if (GtkWindow* w = windows->gtk_window(label)) gtk_widget_destroy(GTK_WIDGET(w));
    iterate_for(50ms);
  }

  // A note-like window: frameless, transparent, resizable, 300 by 200 with a
  // minimum of 180 by 120; answers its place on the screen.
  GdkRectangle open(bool decorations = false, bool resizable = true) {
    WindowSpec spec;
    spec.label = "note-1";
    spec.url = "/resize.html";
    spec.width = 300;
    spec.height = 200;
    spec.min_width = 180;
    spec.min_height = 120;
    spec.x = 200;
    spec.y = 150;
    spec.decorations = decorations;
    spec.transparent = true;
    spec.resizable = resizable;
    // EXPECT rather than ASSERT, because this function returns a value.
    EXPECT_FALSE(windows->build_now(spec));
    // Waits for the page's script before placing the pointer. Otherwise motions sent earlier would
    // go uncounted.
    EXPECT_TRUE(iterate_until([&] { return ready; }));
    iterate_for(300ms);  // mapped and placed by the window manager
    return place();
  }

  // Gives the web view's origin in root coordinates and its size; every pointer position in the
  // tests is computed from it.
  GdkRectangle place() {
    GdkWindow* view = gtk_widget_get_window(GTK_WIDGET(windows->web_view("note-1")));
    GdkRectangle r{};
    gdk_window_get_origin(view, &r.x, &r.y);
    r.width = gdk_window_get_width(view);
    r.height = gdk_window_get_height(view);
    return r;
  }

  // Runs xdotool, then lets the loop handle what followed.
  void pointer(const std::string& args, std::chrono::milliseconds settle = 150ms) {
    // xdotool's output is ignored. The settle time lets GTK handle the events it caused.
    testing::command_output("xdotool " + args);
    iterate_for(settle);
  }
  void move_to(int x, int y, std::chrono::milliseconds settle = 150ms) {
    pointer("mousemove " + std::to_string(x) + " " + std::to_string(y), settle);
  }
  // Presses at (x, y), moves in six steps 40 ms apart, then releases. With dx = 60 the steps are
  // 10, 20, ..., 60, using integer division.
  void drag(int x, int y, int dx, int dy) {
    move_to(x, y);
    pointer("mousedown 1");
    for (int step = 1; step <= 6; ++step) move_to(x + dx * step / 6, y + dy * step / 6, 40ms);
    pointer("mouseup 1", 300ms);
  }

  static std::unique_ptr<testing::XvfbServer> xvfb_;
  static std::unique_ptr<testing::ChildProcess> wm_;
  static std::vector<std::uint8_t> page_;
  static EmbeddedAsset asset_;
  static AssetSet assets_;
  static WebKitWebContext* context_;

  std::unique_ptr<GtkWindowHost> windows;
  // Fresh for each test, as the fixture is rebuilt. The framed, fixed and maximised test resets
  // them itself between cases.
  int downs = 0, moves = 0;
  bool ready = false;
  Json resized;
};

std::unique_ptr<testing::XvfbServer> WindowResizeTest::xvfb_;
std::unique_ptr<testing::ChildProcess> WindowResizeTest::wm_;
std::vector<std::uint8_t> WindowResizeTest::page_;
EmbeddedAsset WindowResizeTest::asset_{};
AssetSet WindowResizeTest::assets_;
WebKitWebContext* WindowResizeTest::context_ = nullptr;

TEST_F(WindowResizeTest, TheEdgesShowResizeCursorsThatThePageDoesNotTakeBack) {
  const GdkRectangle at = open();
  // right and bottom are one past the last pixel, so right - 3 is three pixels inside the edge.
  const int right = at.x + at.width, bottom = at.y + at.height;
  // The middle of the page. 500 ms lets the page's text cursor take effect before it is read.
  move_to(at.x + 150, at.y + 100, 500ms);
  const CursorLook page = shown_cursor();
  ASSERT_GT(moves, 0) << "the page sees motions away from the edges";
  ASSERT_FALSE(page.pixels.empty());

  // From here on, motions over the edge zones must not raise moves.
  const int moves_before = moves;
  move_to(right - 3, bottom - 3, 500ms);
  const CursorLook corner = shown_cursor();
  EXPECT_NE(corner, page);
  // Waits longer, so a late cursor change by the page would be caught.
  iterate_for(400ms);
  EXPECT_EQ(shown_cursor(), corner) << "the page set its own cursor over the corner";

  // The right edge at mid height must show a cursor unlike both the corner's and the page's.
  move_to(right - 2, at.y + 100, 500ms);
  const CursorLook side = shown_cursor();
  EXPECT_NE(side, corner);
  EXPECT_NE(side, page);
  // y + 1 lies on the top edge.
  move_to(at.x + 100, at.y + 1, 500ms);
  const CursorLook top = shown_cursor();
  EXPECT_NE(top, side);
  EXPECT_NE(top, page);
  EXPECT_EQ(moves, moves_before) << "motions over the edges reach the page";

  // Back inside the page, both the text cursor and motion reports return.
  move_to(at.x + 140, at.y + 90, 500ms);
  EXPECT_EQ(shown_cursor(), page) << "the page's cursor is back away from the edges";
  EXPECT_GT(moves, moves_before);
}

TEST_F(WindowResizeTest, APressOnAnEdgeResizesTheWindowAndNeverReachesThePage) {
  const GdkRectangle at = open();
  // Drags the bottom-right corner by 60 and 40, so 300 by 200 should become 360 by 240.
  drag(at.x + at.width - 3, at.y + at.height - 3, 60, 40);
  ASSERT_TRUE(iterate_until([&] { return place().width == 360 && place().height == 240; }, 5s))
      << place().width << "x" << place().height;
  // Resizing from the bottom-right corner must keep the top-left origin fixed.
  EXPECT_EQ(place().x, at.x);
  EXPECT_EQ(place().y, at.y);
  EXPECT_EQ(resized, (Json{{"width", 360}, {"height", 240}}));
  // No press reached the page; it went to the resize.
  EXPECT_EQ(downs, 0);

  // Pulled far inwards by its top-left corner, it stops at its minimum size.
  const GdkRectangle grown = place();
  // A 400-pixel pull would leave less than nothing (360 - 400), so the minimum of 180 by 120 must
  // stop it. The bottom-right corner stays put, as the next two checks show.
  drag(grown.x + 2, grown.y + 2, 400, 400);
  ASSERT_TRUE(iterate_until([&] { return place().width == 180 && place().height == 120; }, 5s))
      << place().width << "x" << place().height;
  EXPECT_EQ(place().x + 180, grown.x + grown.width);
  EXPECT_EQ(place().y + 120, grown.y + grown.height);
  EXPECT_EQ(resized, (Json{{"width", 180}, {"height", 120}}));
  EXPECT_EQ(downs, 0);

  // Away from the edges the press is the page's, as before.
  const GdkRectangle small = place();
  // The middle of the shrunken window: 90, 60 inside 180 by 120.
  move_to(small.x + 90, small.y + 60);
  pointer("click 1", 300ms);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(place().width, 180);
}

TEST_F(WindowResizeTest, NoEdgeZonesOnAFramedFixedOrMaximisedWindow) {
  struct Case {
    const char* name;
    bool decorations, resizable, maximise;
  };
  for (const Case& c : {Case{"framed", true, true, false}, Case{"fixed size", false, false, false},
                        Case{"maximised", false, true, true}}) {
    SCOPED_TRACE(c.name);
    // Every case reuses the label note-1, so the previous case's window is destroyed first. downs
    // and ready are reset so open waits for the new page.
    TearDown();
    downs = 0;
    ready = false;
    GdkRectangle at = open(c.decorations, c.resizable);
    if (c.maximise) {
      gtk_window_maximize(windows->gtk_window("note-1"));
      // A width above 1000 pixels is taken as the sign that maximising has taken effect.
      ASSERT_TRUE(iterate_until([&] { return place().width > 1000; }, 5s));
      iterate_for(300ms);
      at = place();
    }
    // The comma operator moves the pointer first, then reads the cursor.
    const CursorLook before = (move_to(at.x + 150, at.y + 100, 400ms), shown_cursor());
    move_to(at.x + at.width - 3, at.y + at.height - 3, 400ms);
    EXPECT_EQ(shown_cursor(), before) << "a resize cursor";
    // With no edge zone, this inward drag is an ordinary press on the page: downs becomes 1 and
    // the size must not change.
    drag(at.x + at.width - 3, at.y + at.height - 3, -60, -40);
    iterate_for(300ms);
    EXPECT_EQ(downs, 1) << "the press went to the page";
    const GdkRectangle after = place();
    EXPECT_EQ(after.width, at.width);
    EXPECT_EQ(after.height, at.height);
  }
}

}  // namespace
}  // namespace varu
