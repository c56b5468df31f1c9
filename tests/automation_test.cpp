// The real executable under WebKitWebDriver (--automation), on a private X
// server with a fresh home folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/child_process.h"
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
  static bool end_program(WebDriverSession& session) {
    kill(session.program_pid(), SIGTERM);
    return eventually([&] { return kill(session.program_pid(), 0) != 0 || zombie(session.program_pid()); }, 10s);
  }

  static bool zombie(pid_t pid) {
    const std::string stat = testing::read_text("/proc/" + std::to_string(pid) + "/stat");
    const auto close_paren = stat.rfind(')');
    return close_paren != std::string::npos && stat.size() > close_paren + 2 && stat[close_paren + 2] == 'Z';
  }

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

}  // namespace
}  // namespace varu
