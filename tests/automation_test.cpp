// The real executable under WebKitWebDriver (--automation), on a private X
// server with a fresh home folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/child_process.h"
#include "tests/support/page_hook_check.h"
#include "tests/support/webdriver.h"
#include "tests/support/xvfb_server.h"

namespace varu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::eventually;
using testing::WebDriverSession;

class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (display().empty()) GTEST_SKIP() << "Xvfb could not be started";
    char pattern[] = "/tmp/varu-home-XXXXXX";
    home = mkdtemp(pattern);
  }
  void TearDown() override {
    if (!home.empty()) fs::remove_all(home);
  }

  static const std::string& display() {
    static testing::XvfbServer server;
    return server.display();
  }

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
    kill(session.program_pid(), signal_number);
    return eventually([&] { return testing::has_ended(session.program_pid()); }, 10s);
  }

  std::vector<std::string> hook_rows() { return testing::hook_rows(home); }

  fs::path home;
};



TEST_F(AutomationTest, LocalStorageWrittenInOneRunIsReadInTheNext) {
  {
    auto first = start("first");
    ASSERT_TRUE(first->ready()) << first->error() << testing::read_text(home / "first/stderr.txt");
    const auto written = first->execute("localStorage.setItem('varu-automation-check', 'kept'); return 1;");
    ASSERT_EQ(written.status, 200) << dump_json(written.body);
    // WebKit's network process writes local storage to disk shortly after
    // the change, not at once.
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(end_program(*first));
  }
  auto second = start("second");
  ASSERT_TRUE(second->ready()) << second->error() << testing::read_text(home / "second/stderr.txt");
  const auto read = second->execute("return localStorage.getItem('varu-automation-check');");
  ASSERT_EQ(read.status, 200) << dump_json(read.body);
  EXPECT_EQ(read.body["value"], "kept");
}

TEST_F(AutomationTest, EndSignalsLetThePageWriteBeforeTheProcessEnds) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string value = "signal " + std::to_string(number);
    SCOPED_TRACE(value);
    auto session = start("run-" + std::to_string(number));
    ASSERT_TRUE(session->ready()) << session->error();
    const auto set = session->execute_async(testing::kSetHook, Json::array({value, 300}));
    ASSERT_EQ(set.body["value"], "set") << dump_json(set.body);
    ASSERT_TRUE(end_program(*session, number)) << "still running";
    const auto rows = hook_rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), value), rows.end()) << "the page's write was lost";
  }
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
  for (const Case& c : {Case{"/alert/dismiss", false}, Case{"/alert/accept", true}}) {
    SCOPED_TRACE(c.command);
    const auto asked = session->execute(
        "window.__answer = undefined; setTimeout(() => { window.__answer = confirm('删除这条便签？'); }, 0); return 1;");
    ASSERT_EQ(asked.status, 200) << dump_json(asked.body);
    testing::HttpReply text;
    ASSERT_TRUE(eventually([&] { return (text = session->command("GET", "/alert/text")).status == 200; }, 10s))
        << dump_json(text.body);
    EXPECT_EQ(text.body["value"], "删除这条便签？");
    const auto answered = session->command("POST", c.command);
    ASSERT_EQ(answered.status, 200) << dump_json(answered.body);
    testing::HttpReply result;
    ASSERT_TRUE(eventually([&] {
      result = session->execute("return window.__answer;");
      return result.status == 200 && result.body["value"].is_boolean();
    }, 10s)) << dump_json(result.body);
    EXPECT_EQ(result.body["value"], c.answer);
  }
}

TEST_F(AutomationTest, AHookThatNeverSettlesDoesNotKeepTheProcess) {
  auto session = start("run");
  ASSERT_TRUE(session->ready()) << session->error();
  const auto set = session->execute_async(testing::kSetHook, Json::array({"", 0}));
  ASSERT_EQ(set.body["value"], "set") << dump_json(set.body);
  kill(session->program_pid(), SIGTERM);
  EXPECT_TRUE(eventually([&] { return testing::has_ended(session->program_pid()); }, 5s));
}

}  // namespace
}  // namespace varu
