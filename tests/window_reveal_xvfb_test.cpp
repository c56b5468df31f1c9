// The window host with real web views (run under xvfb-run): a window built
// visible is shown at once, while its web view waits for its page, so that
// GTK never draws a view whose page has not started; the view is shown when
// the page has loaded, or failed to, or after a bound, and takes the focus.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/glib_ptr.h"
#include "host/gtk_window_host.h"
#include "host/local_origin.h"
#include "host/main_loop.h"
#include "tests/support/embedded_page.h"

namespace varu {
namespace {

using namespace std::chrono_literals;

// "slow" keeps its page from finishing for a second: a script that blocks
// the parser, after a message that says the page has started.
constexpr const char* kQuick = R"HTML(<!doctype html><html><body>quick<script>
window.addEventListener('load', () => window.__VARU_IPC__.invoke('loaded', {}));
</script></body></html>)HTML";
constexpr const char* kSlow = R"HTML(<!doctype html><html><body><script>
window.__VARU_IPC__.invoke('started', {});
const until = Date.now() + 1500;
while (Date.now() < until) {}
</script>slow</body></html>)HTML";

using testing::brotli;
using testing::iterate_until;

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
  ASSERT_TRUE(iterate_until([&] { return seen("started"); }, 5s));
  // The page is still held by its script, well past the bound of 300 ms.
  ASSERT_TRUE(iterate_until([&] { return view_shown("note-2"); }, 1200ms));
  EXPECT_TRUE(window_shown("note-2"));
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
