// The window host with real web views (run under xvfb-run): a window built
// visible is shown at once, while its web view waits for its page, so that
// GTK never draws a view whose page has not started; the view is shown when
// the page has loaded, or failed to, or after a bound, and takes the focus.
// Until its page has painted, the window is out of sight: the screen at its
// place shows the desktop, then the page, and nothing in between.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "host/base/glib_ptr.h"
#include "host/runtime/main_loop.h"
#include "host/webview/local_origin.h"
#include "host/window/gtk_window_host.h"
#include "tests/support/embedded_page.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace varu {
namespace {

using namespace std::chrono_literals;

// "slow" keeps its page from finishing for a second: a script that blocks
// the parser, after a message that says the page has started.
constexpr const char* kQuick = R"HTML(<!doctype html><html><body style="background: #3366cc">quick<script>
window.addEventListener('load', () => window.__VARU_IPC__.invoke('loaded', {}));
</script></body></html>)HTML";
constexpr const char* kSlow = R"HTML(<!doctype html><html><body><script>
window.__VARU_IPC__.invoke('started', {});
const until = Date.now() + 1500;
while (Date.now() < until) {}
</script>slow</body></html>)HTML";

using testing::brotli;
using testing::iterate_until;

// What the screen shows at the middle of a window's place.
enum class Look { Desktop, Page, Other };

void PrintTo(Look look, std::ostream* os) {
  *os << (look == Look::Desktop ? "desktop" : look == Look::Page ? "page" : "other (black, blank, half-drawn)");
}

constexpr unsigned long kDesktop = 0x808080;
constexpr unsigned long kPageColour = 0x3366cc;

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

void paint_desktop() {
  XSetWindowBackground(x_display(), DefaultRootWindow(x_display()), kDesktop);
  XClearWindow(x_display(), DefaultRootWindow(x_display()));
  XSync(x_display(), False);
}

Look look_at(int x, int y) {
  XImage* image = XGetImage(x_display(), DefaultRootWindow(x_display()), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return Look::Other;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return pixel == kDesktop ? Look::Desktop : pixel == kPageColour ? Look::Page : Look::Other;
}

class WindowRevealTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mark_main_thread();
    if (!gtk_init_check(nullptr, nullptr)) return;
    quick_ = brotli(kQuick);
    slow_ = brotli(kSlow);
    assets_list_[0] = EmbeddedAsset{"/quick.html", quick_.data(), quick_.size()};
    assets_list_[1] = EmbeddedAsset{"/slow.html", slow_.data(), slow_.size()};
    assets_ = AssetSet(assets_list_, 2);
    auto data = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), nullptr));
    register_local_origin(context_, &assets_);
  }

  void SetUp() override {
    if (!context_) GTEST_SKIP() << "no X display (run under xvfb-run)";
    // Long enough that only the page's own load shows a view, unless a test
    // asks for a shorter one.
    use_bound(10s);
  }

  void use_bound(std::chrono::milliseconds bound) {
    GtkWindowHost::Options options{context_, "key", false};
    options.reveal_bound = bound;
    windows = std::make_unique<GtkWindowHost>(options);
    windows->set_message_handler([this](const std::string&, bool, const Json& message, Responder r) {
      messages.push_back(message.value("cmd", ""));
      r.resolve(nullptr);
    });
  }

  void TearDown() override {
    if (!windows) return;
    for (const auto& label : windows->labels())
      if (GtkWindow* w = windows->gtk_window(label)) gtk_widget_destroy(GTK_WIDGET(w));
    testing::iterate_for(50ms);
  }

  bool seen(const std::string& message) const {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  }

  // Whether any of the window's X window reaches the screen (it is not
  // shaped to nothing).
  bool in_sight(const std::string& label) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(windows->gtk_window(label)));
    if (!window) return false;
    Bool bounding = False, clip = False;
    int bx, by, cx, cy;
    unsigned bw, bh, cw, ch;
    XShapeQueryExtents(x_display(), GDK_WINDOW_XID(window), &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch);
    if (!bounding) return true;
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(x_display(), GDK_WINDOW_XID(window), ShapeBounding, &count, &ordering);
    if (rects) XFree(rects);
    return count > 0;
  }

  bool view_shown(const std::string& label) { return gtk_widget_get_visible(GTK_WIDGET(windows->web_view(label))); }
  bool window_shown(const std::string& label) {
    return gtk_widget_get_visible(GTK_WIDGET(windows->gtk_window(label)));
  }

  WindowSpec spec(const std::string& label, const std::string& url) {
    WindowSpec s;
    s.label = label;
    s.url = url;
    s.width = 200;
    s.height = 150;
    s.x = 40;
    s.y = 40;
    s.decorations = false;  // as note windows are
    return s;
  }

  static std::vector<std::uint8_t> quick_, slow_;
  static EmbeddedAsset assets_list_[2];
  static AssetSet assets_;
  static WebKitWebContext* context_;

  std::unique_ptr<GtkWindowHost> windows;
  std::vector<std::string> messages;
};

std::vector<std::uint8_t> WindowRevealTest::quick_, WindowRevealTest::slow_;
EmbeddedAsset WindowRevealTest::assets_list_[2] = {};
AssetSet WindowRevealTest::assets_;
WebKitWebContext* WindowRevealTest::context_ = nullptr;

TEST_F(WindowRevealTest, WindowIsShownAtOnceAndItsViewWhenThePageHasLoaded) {
  ASSERT_FALSE(windows->build_now(spec("note-1", "/quick.html")));
  // Visible to every look-up from its creation on.
  EXPECT_TRUE(window_shown("note-1"));
  EXPECT_FALSE(view_shown("note-1"));
  ASSERT_TRUE(iterate_until([&] { return view_shown("note-1"); }, 5s));
  EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(windows->web_view("note-1"))) ||
              gtk_window_get_focus(windows->gtk_window("note-1")) == GTK_WIDGET(windows->web_view("note-1")));
  ASSERT_TRUE(iterate_until([&] { return seen("loaded"); }, 5s));
}

TEST_F(WindowRevealTest, APageThatDoesNotFinishIsShownAfterTheBound) {
  use_bound(300ms);
  ASSERT_FALSE(windows->build_now(spec("note-2", "/slow.html")));
  EXPECT_FALSE(in_sight("note-2"));
  ASSERT_TRUE(iterate_until([&] { return seen("started"); }, 5s));
  // The page is still held by its script, well past the bound of 300 ms.
  ASSERT_TRUE(iterate_until([&] { return view_shown("note-2") && in_sight("note-2"); }, 1200ms));
  EXPECT_TRUE(window_shown("note-2"));
}

// Every frame the screen shows at the window's place, as a person watching
// it would see them: the desktop until the page is there, then the page.
TEST_F(WindowRevealTest, TheScreenShowsTheDesktopAndThenThePageAndNothingBetween) {
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent window" : "opaque window");
    paint_desktop();
    // The window of the round before may still be leaving the screen.
    ASSERT_TRUE(iterate_until([] { return look_at(140, 115) == Look::Desktop; }, 5s));
    WindowSpec s = spec(transparent ? "note-7" : "note-6", "/quick.html");
    s.transparent = transparent;
    ASSERT_FALSE(windows->build_now(s));
    EXPECT_FALSE(in_sight(s.label));
    std::vector<Look> looks;
    ASSERT_TRUE(iterate_until(
        [&] {
          const Look look = look_at(140, 115);
          if (looks.empty() || looks.back() != look) looks.push_back(look);
          return look == Look::Page;
        },
        5s));
    EXPECT_EQ(looks, (std::vector<Look>{Look::Desktop, Look::Page}));
    EXPECT_TRUE(in_sight(s.label));
    gtk_widget_destroy(GTK_WIDGET(windows->gtk_window(s.label)));
    testing::iterate_for(100ms);
  }
}

// A page that draws after it has loaded shows its window itself.
TEST_F(WindowRevealTest, AWindowWhosePageRevealsItStaysOutOfSightUntilThePageAsks) {
  WindowSpec s = spec("note-8", "/quick.html");
  s.page_reveals = true;
  ASSERT_FALSE(windows->build_now(s));
  ASSERT_TRUE(iterate_until([&] { return seen("loaded"); }, 5s));
  testing::iterate_for(300ms);
  EXPECT_TRUE(window_shown("note-8"));  // for every look-up
  EXPECT_FALSE(in_sight("note-8"));
  windows->reveal_when_painted("note-8");
  EXPECT_TRUE(iterate_until([&] { return in_sight("note-8"); }, 5s));
}

TEST_F(WindowRevealTest, APageThatNeverAsksIsShownAfterTheBound) {
  use_bound(300ms);
  WindowSpec s = spec("note-9", "/quick.html");
  s.page_reveals = true;
  ASSERT_FALSE(windows->build_now(s));
  EXPECT_TRUE(iterate_until([&] { return in_sight("note-9"); }, 3s));
}

TEST_F(WindowRevealTest, AFailedLoadShowsItsView) {
  WindowSpec failing = spec("note-3", "/quick.html");
  ASSERT_FALSE(windows->build_now(failing));
  webkit_web_view_load_uri(windows->web_view("note-3"), "unknown-scheme://nowhere/");
  ASSERT_TRUE(iterate_until([&] { return view_shown("note-3"); }, 5s));
}

TEST_F(WindowRevealTest, AWindowBuiltHiddenStaysHiddenWithItsViewReady) {
  WindowSpec hidden = spec("note-4", "/quick.html");
  hidden.visible = false;
  ASSERT_FALSE(windows->build_now(hidden));
  EXPECT_FALSE(window_shown("note-4"));
  EXPECT_TRUE(view_shown("note-4"));
  testing::iterate_for(500ms);
  EXPECT_FALSE(window_shown("note-4"));
}

TEST_F(WindowRevealTest, AWindowDestroyedBeforeItsPageLoadedLeavesNothingBehind) {
  use_bound(300ms);
  ASSERT_FALSE(windows->build_now(spec("note-5", "/slow.html")));
  gtk_widget_destroy(GTK_WIDGET(windows->gtk_window("note-5")));
  testing::iterate_for(600ms);  // past the bound: its timer must not touch the gone window
  EXPECT_FALSE(windows->exists("note-5"));
}

}  // namespace
}  // namespace varu
