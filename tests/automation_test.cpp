// The real executable under WebKitWebDriver (--automation), on a private X
// server with a fresh home folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/child_process.h"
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
using testing::eventually;
using testing::WebDriverSession;

class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // When display() is empty the shared X server did not start, so the test is skipped rather
    // than failed; home then stays empty and TearDown removes nothing.
    if (display().empty()) GTEST_SKIP() << "Xvfb could not be started";
    // mkdtemp rewrites the six trailing X's in place, so the pattern must be a writable array, not
    // a string literal.
    char pattern[] = "/tmp/varu-home-XXXXXX";
    home = mkdtemp(pattern);
  }
  void TearDown() override {
    // Removes every run's output folder along with the profile, since start() puts each run under
    // home.
    if (!home.empty()) fs::remove_all(home);
  }

  static const std::string& display() {
    // A function-local static, so the server starts on the first call, is shared by every test in
    // the process and lives until the process exits.
    static testing::XvfbServer server;
    return server.display();
  }

  // Each run gets its own output folder under home, where the session also leaves the program's
  // stderr.txt. All runs in one test share HOME, and therefore one profile. The empty XDG
  // variables make the config and data paths fall back to the defaults under HOME. The D-Bus
  // address points nowhere, so no session bus can be reached.
  std::unique_ptr<WebDriverSession> start(const std::string& run_name) {
    const fs::path out = home / run_name;
    fs::create_directories(out);
    return std::make_unique<WebDriverSession>(VARU_EXECUTABLE, std::vector<std::string>{},
                                              std::map<std::string, std::string>{{"HOME", home.string()},
                                                                                 {"DISPLAY", display()},
                                                                                 {"NO_AT_BRIDGE", "1"},
                                                                                 {"WAYLAND_DISPLAY", ""},
                                                                                 {"XDG_CONFIG_HOME", ""},
                                                                                 {"XDG_DATA_HOME", ""},
                                                                                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}},
                                              out);
  }

  // Ends the program as the session's end does and waits for it to be gone.
  static bool end_program(WebDriverSession& session, int signal_number = SIGTERM) {
    // Signals only the program, not the driver, then polls for up to 10 s; returns false if the
    // program is still running then.
    kill(session.program_pid(), signal_number);
    return eventually([&] { return testing::has_ended(session.program_pid()); }, 10s);
  }

  // Reads from the same home the program was given as HOME, so rows from every run in this test
  // show up here.
  std::vector<std::string> hook_rows() { return testing::hook_rows(home); }

  fs::path home;
};



TEST_F(AutomationTest, LocalStorageWrittenInOneRunIsReadInTheNext) {
  {
    auto first = start("first");
    // On failure, shows the session's error together with what the program wrote to stderr in this
    // run's folder.
    ASSERT_TRUE(first->ready()) << first->error() << testing::read_text(home / "first/stderr.txt");
    const auto written = first->execute("localStorage.setItem('varu-automation-check', 'kept'); return 1;");
    ASSERT_EQ(written.status, 200) << dump_json(written.body);
    // WebKit's network process writes local storage to disk shortly after
    // the change, not at once.
    std::this_thread::sleep_for(2s);
    // The program must have ended, and so flushed its storage, before the second run opens the
    // same profile.
    ASSERT_TRUE(end_program(*first));
  }
  auto second = start("second");
  ASSERT_TRUE(second->ready()) << second->error() << testing::read_text(home / "second/stderr.txt");
  const auto read = second->execute("return localStorage.getItem('varu-automation-check');");
  ASSERT_EQ(read.status, 200) << dump_json(read.body);
  EXPECT_EQ(read.body["value"], "kept");
}

// Each signal gets its own run folder and its own value. Rows from earlier signals stay in the
// shared home, so the check looks for this signal's value rather than comparing the whole list.
TEST_F(AutomationTest, EndSignalsLetThePageWriteBeforeTheProcessEnds) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string value = "signal " + std::to_string(number);
    SCOPED_TRACE(value);
    auto session = start("run-" + std::to_string(number));
    ASSERT_TRUE(session->ready()) << session->error();
    const auto set = session->execute_async(testing::kSetHook, Json::array({value, 50}));
    ASSERT_EQ(set.body["value"], "set") << dump_json(set.body);
    // Sends this iteration's signal instead of the default SIGTERM.
    ASSERT_TRUE(end_program(*session, number)) << "still running";
    const auto rows = hook_rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), value), rows.end()) << "the page's write was lost";
  }
}

// A session that ends sends SIGTERM to every one of its processes at once,
// the program's web and network processes included.
TEST_F(AutomationTest, SigtermToEveryProcessAtOnceStillLetsThePageWrite) {
  auto session = start("run");
  ASSERT_TRUE(session->ready()) << session->error();
  const auto set = session->execute_async(testing::kSetHook, Json::array({"session end", 50}));
  ASSERT_EQ(set.body["value"], "set") << dump_json(set.body);
  // A negative pid makes kill signal the whole process group whose id is the driver's pid.
  kill(-session->driver().pid(), SIGTERM);  // the driver's group holds the program and its helpers
  // end_program cannot be used here because it signals the program alone.
  ASSERT_TRUE(eventually([&] { return testing::has_ended(session->program_pid()); }, 10s)) << "still running";
  // Only one run uses this home, so the list must be exactly this one row.
  EXPECT_EQ(hook_rows(), std::vector<std::string>{"session end"}) << "the page's write was lost";
}

// The panel's confirmation questions are the page's own confirm(): a modal
// OK / Cancel question that the driver can read and answer.
TEST_F(AutomationTest, AConfirmQuestionIsAnsweredThroughTheDriver) {
  auto session = start("run");
  ASSERT_TRUE(session->ready()) << session->error();
  struct Case {
    const char* command;
    bool answer;
  };
  // Dismiss comes first, so its false answer is not hidden by the accept case that follows.
  for (const Case& c : {Case{"/alert/dismiss", false}, Case{"/alert/accept", true}}) {
    SCOPED_TRACE(c.command);
    // confirm() is deferred with setTimeout so the script returns at once instead of blocking
    // execute. __answer is reset so that the previous case's boolean is not read as this case's
    // answer.
    const auto asked = session->execute(
        "window.__answer = undefined; setTimeout(() => { window.__answer = confirm('删除这条便签？'); }, 0); return 1;");
    ASSERT_EQ(asked.status, 200) << dump_json(asked.body);
    testing::HttpReply text;
    // /alert/text only answers 200 once the deferred confirm() is open, so this poll waits for the
    // question to appear.
    ASSERT_TRUE(eventually([&] { return (text = session->command("GET", "/alert/text")).status == 200; }, 10s))
        << dump_json(text.body);
    EXPECT_EQ(text.body["value"], "删除这条便签？");
    const auto answered = session->command("POST", c.command);
    ASSERT_EQ(answered.status, 200) << dump_json(answered.body);
    testing::HttpReply result;
    // Polls until the page has stored a boolean, because the answer reaches the page after the
    // alert command returns.
    ASSERT_TRUE(eventually([&] {
      result = session->execute("return window.__answer;");
      return result.status == 200 && result.body["value"].is_boolean();
    }, 10s)) << dump_json(result.body);
    EXPECT_EQ(result.body["value"], c.answer);
  }
}

// Returns 0 so any X error is ignored. A window listed by XQueryTree can be destroyed before its
// attributes are read, and Xlib's default handler would then end the process.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// The viewable top-level windows of the display that are `width` x `height`.
std::vector<Window> viewable_windows_of_size(Display* display, int width, int height) {
  std::vector<Window> found;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // If the query fails, an empty list is returned.
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    // XGetWindowAttributes returns 0 for a window that has gone away; such a window is skipped.
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        attributes.width == width && attributes.height == height)
      found.push_back(children[i]);
  }
  // Xlib allocated the child list, so it is freed with XFree; it is null when there are no
  // children.
  if (children) XFree(children);
  return found;
}

// What a window manager sends when the user closes a window (Alt+F4).
void send_delete_window(Display* display, Window window) {
  // The ICCCM WM_PROTOCOLS message: format 32 makes the data five longs, with the WM_DELETE_WINDOW
  // atom in l[0] and a timestamp in l[1]. No event mask and no propagation deliver it to the
  // client that created the window.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // Flushes now, since no later request on this connection would push the event out.
  XFlush(display);
}

TEST_F(AutomationTest, AWindowManagerCloseOfANoteWindowWaitsForItsPage) {
  auto session = start("run");
  ASSERT_TRUE(session->ready()) << session->error();
  // At startup the panel is the session's only window.
  const std::string panel = session->window_handles().at(0);
  // Asks the program over its page IPC for note 77 at 263x217. That size is how the X window is
  // found later.
  const auto created = session->execute_async(
      "const done = arguments[0]; window.__VARU_IPC__.invoke('create_note_window', { noteId: 77, x: 40, y: 40, "
      "w: 263, h: 217, bgColor: '#fef08a', isTop: false }).then(() => done('ok'), (e) => done(String(e)));");
  ASSERT_EQ(created.body["value"], "ok") << dump_json(created.body);
  std::string note;
  // The note's handle is found by switching to each handle other than the panel and matching the
  // URL, for up to 15 s.
  ASSERT_TRUE(eventually([&] {
    for (const auto& handle : session->window_handles()) {
      if (handle != panel && session->switch_to(handle) &&
          session->current_url().find("note.html?id=77") != std::string::npos)
        note = handle;
    }
    return !note.empty();
  }, 15s));
  // The search went on past the note to the other handles.
  ASSERT_TRUE(session->switch_to(note));
  testing::HttpReply set;
  // Retried because the note's page may not have finished loading when its handle first appears.
  ASSERT_TRUE(eventually([&] {
    set = session->execute_async(testing::kSetHook, Json::array({"window-manager close", 50}));
    return set.body["value"] == "set";
  }, 10s)) << dump_json(set.body);

  // A separate X connection for the test, closed through XCloseDisplay by the unique_ptr's
  // deleter.
  const std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(display().c_str()), XCloseDisplay);
  ASSERT_TRUE(x);
  // The handler is global to the process, so it covers every later X call on this connection.
  XSetErrorHandler(ignore_x_errors);
  std::vector<Window> windows;
  // Exactly one viewable window of the note's size must exist, so the close message goes to the
  // right window.
  ASSERT_TRUE(eventually([&] { return (windows = viewable_windows_of_size(x.get(), 263, 217)).size() == 1; }));
  send_delete_window(x.get(), windows[0]);

  ASSERT_TRUE(eventually([&] { return viewable_windows_of_size(x.get(), 263, 217).empty(); }, 10s))
      << "the note window stayed";
  EXPECT_EQ(hook_rows(), std::vector<std::string>{"window-manager close"}) << "the page's write was lost";
  const auto handles = session->window_handles();
  // The handle must be gone, which shows the window was destroyed and not just unmapped.
  EXPECT_EQ(std::find(handles.begin(), handles.end(), note), handles.end()) << "the window was only hidden";
}

TEST_F(AutomationTest, AHookThatNeverSettlesDoesNotKeepTheProcess) {
  auto session = start("run");
  ASSERT_TRUE(session->ready()) << session->error();
  // The arguments differ from the other tests' value-and-50 pairs.
  const auto set = session->execute_async(testing::kSetHook, Json::array({"", 0}));
  ASSERT_EQ(set.body["value"], "set") << dump_json(set.body);
  kill(session->program_pid(), SIGTERM);
  // A 5 s limit, half of what the other tests allow, so a hook that never settles must not hold
  // the process up to the full bound.
  EXPECT_TRUE(eventually([&] { return testing::has_ended(session->program_pid()); }, 5s));
}

}  // namespace
}  // namespace varu
