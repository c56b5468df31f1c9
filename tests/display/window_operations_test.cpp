// The window operations pages invoke ("plugin:window|..."), on real windows
// of the window host (run under xvfb-run): each reaches its window at once,
// and a wrong call is answered with its error.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <optional>
#include <string>

#include "host/base/glib_ptr.h"
#include "host/runtime/main_loop.h"
#include "host/webview/local_origin.h"
#include "host/window/gtk_window_host.h"
#include "host/window/window_operations.h"
#include "tests/support/embedded_page.h"

namespace varu {
namespace {

using namespace std::chrono_literals;

// Each test gets a fresh GtkWindowHost holding one hidden 200 by 150 window, "note-1", titled
// "First". The web context and page asset are built once per suite and shared by every test.
class WindowOperationsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mark_main_thread();
    // Without a display, return early and leave context_ null, so SetUp skips every test.
    if (!gtk_init_check(nullptr, nullptr)) return;
    page_ = testing::brotli("<!doctype html><html><body>note</body></html>");
    // asset_ points into page_'s buffer, so page_ must stay alive and unchanged while assets_ is
    // registered.
    asset_ = EmbeddedAsset{"/plain.html", page_.data(), page_.size()};
    assets_ = AssetSet(&asset_, 1);
    // The ephemeral data manager keeps no website data on disk between runs.
    auto data = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), nullptr));
    // Pages of the shared context then resolve "/plain.html" from assets_.
    register_local_origin(context_, &assets_);
  }

  void SetUp() override {
    if (!context_) GTEST_SKIP() << "no X display (run under xvfb-run)";
    windows = std::make_unique<GtkWindowHost>(GtkWindowHost::Options{context_, "key", false});
    WindowSpec spec;
    spec.label = "note-1";
    spec.url = "/plain.html";
    spec.title = "First";
    spec.width = 200;
    spec.height = 150;
    spec.visible = false;
    // A falsy result from build_now means the window was built. Asserting here stops the test
    // before run() can touch a missing window.
    ASSERT_FALSE(windows->build_now(spec));
  }

  void TearDown() override {
    // windows is null when SetUp skipped the test.
    if (!windows) return;
    for (const auto& label : windows->labels())
      if (GtkWindow* w = windows->gtk_window(label)) gtk_widget_destroy(GTK_WIDGET(w));
    // Letting the loop run for 50 ms lets the destroyed windows finish going before the host
    // itself is freed.
    testing::iterate_for(50ms);
  }

  // The answer of one operation, called by the page of `note-1`.
  Outcome run(const std::string& operation, Json args = Json::object()) {
    // Each call registers the window operations on a fresh Operations table bound to this host. It
    // then invokes the operation as the page of note-1 would.
    std::optional<Outcome> out;
    Operations operations;
    register_window_operations(operations, *windows);
    operations.invoke(Operations::key("window", operation), args, Caller{"note-1", "note-1", true},
                      Responder([&out](Outcome o) { out = std::move(o); }));
    // out is checked right after invoke returns, so every operation must answer synchronously for
    // this to pass.
    EXPECT_TRUE(out) << operation << " left unanswered";
    // An unanswered call becomes a failed Outcome, so later comparisons fail instead of throwing
    // on an empty optional.
    return out.value_or(Outcome{false, "unanswered"});
  }

  static std::vector<std::uint8_t> page_;
  static EmbeddedAsset asset_;
  static AssetSet assets_;
  static WebKitWebContext* context_;

  std::unique_ptr<GtkWindowHost> windows;
};

std::vector<std::uint8_t> WindowOperationsTest::page_;
EmbeddedAsset WindowOperationsTest::asset_{};
AssetSet WindowOperationsTest::assets_;
WebKitWebContext* WindowOperationsTest::context_ = nullptr;

TEST_F(WindowOperationsTest, ShowAndHideReachTheWindowBeforeTheyAnswer) {
  // The window was built with visible false, so it starts hidden.
  EXPECT_EQ(run("is_visible").value, false);
  EXPECT_TRUE(run("show").ok);
  EXPECT_EQ(run("is_visible").value, true);
  // Reads GTK directly, so the show must have reached the widget before the answer, not only the
  // host's records.
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(windows->gtk_window("note-1"))));
  EXPECT_TRUE(run("hide").ok);
  EXPECT_EQ(run("is_visible").value, false);
  EXPECT_EQ(run("is_minimized").value, false);
  EXPECT_EQ(run("is_maximized").value, false);
}

TEST_F(WindowOperationsTest, ATitleSetIsTheTitleRead) {
  EXPECT_EQ(run("title").value, "First");
  EXPECT_TRUE(run("set_title", Json{{"value", "Second"}}).ok);
  EXPECT_EQ(run("title").value, "Second");
  EXPECT_STREQ(gtk_window_get_title(windows->gtk_window("note-1")), "Second");
}

TEST_F(WindowOperationsTest, SizesAndPlacesAreInPhysicalPixels) {
  ASSERT_TRUE(run("show").ok);
  GtkWidget* window = GTK_WIDGET(windows->gtk_window("note-1"));
  // Waits up to 5 s for the window to be mapped before sizes are read.
  ASSERT_TRUE(testing::iterate_until([window] { return gtk_widget_get_mapped(window); }, 5s));
  const int scale = run("scale_factor").value.get<int>();
  EXPECT_GE(scale, 1);
  // Sizes are answered in physical pixels: at scale 2 this window reports 400 by 300.
  EXPECT_EQ(run("inner_size").value, (Json{{"width", 200 * scale}, {"height", 150 * scale}}));
  EXPECT_EQ(run("outer_size").value, run("inner_size").value);
  const Json at = run("outer_position").value;
  // Only the type is checked, since the position depends on where the window was placed.
  EXPECT_TRUE(at["x"].is_number_integer() && at["y"].is_number_integer()) << at;
  EXPECT_TRUE(run("current_monitor").value.is_object());
}

TEST_F(WindowOperationsTest, AWrongCallIsAnsweredWithItsError) {
  const struct {
    const char* operation;
    Json args;
    const char* error;
  } cases[] = {
      {"show", Json{{"label", "note-2"}}, "window not found"},
      {"title", Json{{"label", 7}}, "invalid args `label` for command `title`: expected a string"},
      {"set_title", Json::object(), "invalid args `value` for command `set_title`: expected a string"},
      {"set_always_on_top", Json{{"value", "yes"}},
       "invalid args `value` for command `set_always_on_top`: expected a boolean"},
  };
  // Each case must fail with exactly its message. A label that names no window, a label of the
  // wrong type, a missing value and a value of the wrong type each give a different error.
  for (const auto& c : cases) {
    const Outcome out = run(c.operation, c.args);
    EXPECT_FALSE(out.ok) << c.operation;
    EXPECT_EQ(out.value, c.error) << c.operation;
  }
  // Only the failure is checked for an unknown operation, not its message.
  EXPECT_FALSE(run("no_such_operation").ok);
  // The labels come back as a JSON array; with one window that is ["note-1"].
  EXPECT_EQ(run("get_all_windows").value, (Json{"note-1"}));
}

}  // namespace
}  // namespace varu
