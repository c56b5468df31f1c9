// The window host with real web views (run under xvfb-run): a note window's
// close waits for its page's before-close hook, bounded, while the loop keeps
// serving the page, and the exit path waits for every page at once.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/base/glib_ptr.h"
#include "host/runtime/main_loop.h"
#include "host/webview/local_origin.h"
#include "host/window/gtk_window_host.h"
#include "src/lib/window_events.h"
#include "tests/fakes/fake_app.h"
#include "tests/support/embedded_page.h"

namespace varu {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The page announces itself with "ready"; its hook, chosen by the query,
// writes "saved" through the host after a while, throws, rejects, never
// settles, or is missing; it says what it holds unwritten until it saved.
constexpr const char* kPage = R"HTML(<!doctype html><html><body><script>
const ipc = window.__VARU_IPC__;
const mode = new URLSearchParams(location.search).get('hook');
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
// What the page holds unwritten until its hook has saved it.
let held = { page: ipc.label };
window.__VARU_UNSAVED_WRITES__ = () => held;
const hooks = {
  saves: async () => { await wait(50); await ipc.invoke('saved', { label: ipc.label }); held = null; },
  throws: () => { throw new Error('broken hook'); },
  rejects: async () => { await wait(20); throw new Error('failed save'); },
  never: () => new Promise(() => {}),
};
if (hooks[mode]) window.__VARU_BEFORE_CLOSE__ = hooks[mode];
ipc.invoke('ready', { label: ipc.label });
</script></body></html>)HTML";

using testing::brotli;
using testing::iterate_for;

// Forwards to the shared helper with a longer 20 s default.
template <typename Pred>
bool iterate_until(Pred done, std::chrono::milliseconds limit = 20s) {
  return testing::iterate_until(done, limit);
}

class PageHookTest : public ::testing::Test {
 protected:
  // Runs once per suite. If GTK cannot start, context_ stays null and SetUp skips every test.
  static void SetUpTestSuite() {
    mark_main_thread();
    if (!gtk_init_check(nullptr, nullptr)) return;
    // The page is served brotli-compressed. page_, asset_ and assets_ are static so that the
    // pointers handed to the asset set stay valid for the whole suite.
    page_ = brotli(kPage);
    asset_ = EmbeddedAsset{"/hook.html", page_.data(), page_.size()};
    assets_ = AssetSet(&asset_, 1);
    auto data = GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    // Ephemeral website data, so no storage is written to disk.
    context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(), nullptr));
    register_local_origin(context_, &assets_);
  }

  void SetUp() override {
    if (!context_) GTEST_SKIP() << "no X display (run under xvfb-run)";
    // Each test gets a new window host on the shared context.
    windows = std::make_unique<GtkWindowHost>(GtkWindowHost::Options{context_, "key", false});
    app.context.windows = windows.get();
    // Records every page message as "cmd label" and resolves it with null, so the page's awaited
    // 'saved' call can go on to clear what it holds.
    windows->set_message_handler([this](const std::string& label, bool, const Json& message, Responder r) {
      messages.push_back(message.value("cmd", "") + " " + label);
      r.resolve(nullptr);
    });
    // The program's own window-event handler decides what a close does.
    windows->add_event_handler([this](const WindowEvent& event) {
      if (event.kind == WindowEvent::Kind::Destroyed) messages.push_back("destroyed " + event.label);
      handle_window_event(app.context, event);
    });
  }

  void TearDown() override {
    if (!windows) return;
    // Destroys every window still open, then runs the loop briefly so the destruction is
    // processed.
    for (const auto& label : windows->labels())
      if (GtkWindow* w = windows->gtk_window(label)) gtk_widget_destroy(GTK_WIDGET(w));
    iterate_for(50ms);
  }

  // A note window whose page has loaded and set its hook.
  void open(const std::string& label, const std::string& hook) {
    WindowSpec spec;
    spec.label = label;
    spec.url = "/hook.html?hook=" + hook;
    spec.width = 200;
    spec.height = 150;
    ASSERT_FALSE(windows->build_now(spec));
    ASSERT_TRUE(iterate_until([&] { return count("ready " + label) == 1; })) << label;
  }

  int count(const std::string& message) const {
    return static_cast<int>(std::count(messages.begin(), messages.end(), message));
  }

  // Index of the first occurrence, or messages.size() if the message is absent.
  std::ptrdiff_t position(const std::string& message) const {
    return std::find(messages.begin(), messages.end(), message) - messages.begin();
  }

  static std::vector<std::uint8_t> page_;
  static EmbeddedAsset asset_;
  static AssetSet assets_;
  static WebKitWebContext* context_;

  testing::FakeApp app;
  std::unique_ptr<GtkWindowHost> windows;
  std::vector<std::string> messages;
};

std::vector<std::uint8_t> PageHookTest::page_;
EmbeddedAsset PageHookTest::asset_{};
AssetSet PageHookTest::assets_;
WebKitWebContext* PageHookTest::context_ = nullptr;

// Only "saves" writes. "none" names no hook. "throws", "rejects" and "never" must still let the
// window close, the last one only after the bound.
TEST_F(PageHookTest, ANoteWindowClosesOnlyOnceItsPageHasWrittenOrGivenUp) {
  struct Case {
    const char* hook;
    bool writes;
  };
  for (const Case& c : {Case{"saves", true}, Case{"none", false}, Case{"throws", false}, Case{"rejects", false},
                        Case{"never", false}}) {
    SCOPED_TRACE(c.hook);
    // Cleared so the counts cover this case only, since every case reuses the label note-1.
    messages.clear();
    open("note-1", c.hook);
    ASSERT_TRUE(windows->request_close("note-1"));
    ASSERT_TRUE(iterate_until([&] { return count("destroyed note-1") == 1; }, 10s)) << "the window stayed";
    EXPECT_FALSE(windows->exists("note-1"));
    EXPECT_EQ(count("saved note-1"), c.writes ? 1 : 0);
    if (c.writes) {
      EXPECT_LT(position("saved note-1"), position("destroyed note-1"));
    }
    // The close is reported to every page once the window is gone.
    const auto sent = app.events.sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().name, "note-window-closed");
    EXPECT_EQ(sent.back().payload, Json(1));
  }
}

TEST_F(PageHookTest, TheWindowManagersCloseTakesTheSameWay) {
  open("note-2", "saves");
  // What a window manager's close button (or Alt+F4) delivers to the window.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(windows->gtk_window("note-2")));
  // A synthetic delete event, delivered synchronously through gtk_main_do_event, raises the same
  // delete-event a window manager's close does. The event's reference to the window is dropped by
  // gdk_event_free.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(surface));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
  ASSERT_TRUE(iterate_until([&] { return count("destroyed note-2") == 1; }, 10s));
  EXPECT_EQ(count("saved note-2"), 1);
  EXPECT_LT(position("saved note-2"), position("destroyed note-2"));
}

TEST_F(PageHookTest, ACloseRequestGoesThroughWhileAnotherWindowsModalDialogHoldsTheGrab) {
  open("main", "none");
  open("note-7", "saves");
  // The panel's message box: modal, transient for the panel, holding GTK's grab.
  GtkWidget* box = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_transient_for(GTK_WINDOW(box), windows->gtk_window("main"));
  gtk_window_set_modal(GTK_WINDOW(box), TRUE);
  gtk_widget_show(box);
  iterate_for(50ms);
  ASSERT_TRUE(windows->request_close("note-7"));
  const bool closed = iterate_until([&] { return count("destroyed note-7") == 1; }, 5s);
  // Destroyed before the assert, so a failure cannot leave the grab in place for later tests.
  gtk_widget_destroy(box);
  ASSERT_TRUE(closed) << "the close request was dropped";
  EXPECT_EQ(count("saved note-7"), 1);
}

// Three requests 20 ms apart, all made while the first hook is still running.
TEST_F(PageHookTest, RepeatedCloseRequestsCallTheHookOnceAndDestroyOnce) {
  open("note-3", "saves");
  for (int i = 0; i < 3; ++i) {
    windows->request_close("note-3");
    iterate_for(20ms);
  }
  ASSERT_TRUE(iterate_until([&] { return count("destroyed note-3") == 1; }, 10s));
  iterate_for(1200ms);  // past the bound of every request made
  EXPECT_EQ(count("saved note-3"), 1);
  EXPECT_EQ(count("destroyed note-3"), 1);
}

// The window is destroyed directly while its never-settling hook is pending. The old hook's bound
// then runs out while a new window under the same label is open.
TEST_F(PageHookTest, AWindowGoneWhileItsHookRunsLeavesItsSuccessorAlone) {
  open("note-4", "never");
  windows->request_close("note-4");
  iterate_for(100ms);
  gtk_widget_destroy(GTK_WIDGET(windows->gtk_window("note-4")));
  ASSERT_TRUE(iterate_until([&] { return count("destroyed note-4") == 1; }));
  // A new window under the same label, open while the old hook's bound runs out.
  messages.clear();
  open("note-4", "none");
  iterate_for(1200ms);
  EXPECT_TRUE(windows->exists("note-4"));
  EXPECT_NE(windows->gtk_window("note-4"), nullptr);
  EXPECT_EQ(count("destroyed note-4"), 0);
}

TEST_F(PageHookTest, TheExitPathWaitsForEveryPageWithoutClosingAny) {
  open("main", "saves");
  open("note-5", "saves");
  open("note-6", "never");
  bool done = false;
  int calls = 0;
  GtkWindowHost::UnsavedWrites unsaved;
  // Includes a label with no window, with an 800 ms bound for all pages together.
  windows->run_page_hooks({"main", "note-5", "note-6", "note-gone"}, 800ms, [&](GtkWindowHost::UnsavedWrites held) {
    done = true;
    ++calls;
    unsaved = std::move(held);
  });
  // The callback must not run synchronously inside run_page_hooks.
  EXPECT_FALSE(done) << "done may not run before the pages were asked";
  ASSERT_TRUE(iterate_until([&] { return done; }, 10s));
  EXPECT_EQ(count("saved main"), 1);
  EXPECT_EQ(count("saved note-5"), 1);
  // Waits longer so that a second call would be seen.
  iterate_for(200ms);
  EXPECT_EQ(calls, 1);
  // Only the page that could not write says what it still holds.
  EXPECT_EQ(unsaved, GtkWindowHost::UnsavedWrites{Json::parse(R"({"page":"note-6"})")});
  for (const char* label : {"main", "note-5", "note-6"}) EXPECT_TRUE(windows->exists(label)) << label;
  EXPECT_TRUE(app.events.sent().empty()) << "no window closed";
}

// The handler is called only for a closed window whose page still holds writes. The "saves" page
// clears what it holds after saving, so only the "rejects" run hands anything over.
TEST_F(PageHookTest, AClosedWindowHandsOverWhatItsPageCouldNotWrite) {
  std::vector<GtkWindowHost::UnsavedWrites> handed;
  windows->set_unsaved_writes_handler([&](GtkWindowHost::UnsavedWrites unsaved) { handed.push_back(unsaved); });
  for (const char* hook : {"saves", "rejects"}) {
    messages.clear();
    open("note-7", hook);
    windows->request_close("note-7");
    ASSERT_TRUE(iterate_until([&] { return !windows->exists("note-7"); }, 10s)) << hook;
  }
  ASSERT_EQ(handed.size(), 1u) << "the page that saved holds nothing";
  EXPECT_EQ(handed[0], GtkWindowHost::UnsavedWrites{Json::parse(R"({"page":"note-7"})")});
}

// Closing "main" hides it instead of destroying it, and its hook is not run.
TEST_F(PageHookTest, ThePanelStillOnlyHides) {
  open("main", "saves");
  windows->request_close("main");
  iterate_for(500ms);
  EXPECT_TRUE(windows->exists("main"));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(windows->gtk_window("main"))));
  EXPECT_EQ(count("saved main"), 0);
}

}  // namespace
}  // namespace varu
