// The real executable on a private X server with a fresh home folder.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/xvfb_server.h"

namespace varu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::command_output;
using testing::eventually;
using testing::read_text;

constexpr const char* kIdentifier = "com.divaverir.varunotes";

class AppStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (display().empty()) GTEST_SKIP() << "Xvfb could not be started";
    char pattern[] = "/tmp/varu-home-XXXXXX";
    home = mkdtemp(pattern);
  }
  void TearDown() override {
    if (!home.empty()) fs::remove_all(home);
  }

  const std::string& display() {
    static testing::XvfbServer server;
    return server.display();
  }

  // `env` is laid over the test's own variables (an empty value removes one).
  std::unique_ptr<ChildProcess> start(std::vector<std::string> args = {},
                                      const std::map<std::string, std::string>& env = {}) {
    std::map<std::string, std::string> all{{"HOME", home.string()},
                                           {"DISPLAY", display()},
                                           {"GDK_BACKEND", ""},
                                           {"WAYLAND_DISPLAY", ""},
                                           {"XDG_CONFIG_HOME", ""},
                                           {"XDG_DATA_HOME", ""},
                                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};
    for (const auto& [k, v] : env) all[k] = v;
    return std::make_unique<ChildProcess>(VARU_EXECUTABLE, args, all, home);
  }

  // Sizes ("WxH") of every window titled `title`; the tray's fallback icon
  // may carry the same title beside the panel.
  std::vector<std::string> window_sizes(const std::string& title) {
    const std::string tree = command_output("xwininfo -display " + display() + " -root -tree 2>/dev/null");
    const std::regex line("\"" + title + "\": \\([^)]*\\)\\s+(\\d+)x(\\d+)\\+");
    std::vector<std::string> sizes;
    for (auto it = std::sregex_iterator(tree.begin(), tree.end(), line); it != std::sregex_iterator(); ++it) {
      sizes.push_back((*it)[1].str() + "x" + (*it)[2].str());
    }
    return sizes;
  }

  bool has_panel() {
    const auto sizes = window_sizes("Varu Notes");
    return std::find(sizes.begin(), sizes.end(), "490x640") != sizes.end();
  }

  // The program's dialog windows: X ids of windows of the dialog type titled `title`.
  std::vector<std::string> dialogs(const std::string& title) {
    std::istringstream ids(command_output("DISPLAY=" + display() + " xdotool search --onlyvisible --name '^" + title +
                                          "$' 2>/dev/null"));
    std::vector<std::string> out;
    for (std::string id; std::getline(ids, id);) {
      const std::string type = command_output("xprop -display " + display() + " -id " + id + " _NET_WM_WINDOW_TYPE");
      if (type.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos) out.push_back(id);
    }
    return out;
  }

  // Waits for the start-up failure's message, titled with the product name,
  // while the program waits for it to be answered, then answers it with
  // Return as a person would.
  void answer_failure_message(ChildProcess& app) {
    ASSERT_TRUE(eventually([&] { return dialogs("Varu Notes").size() == 1; })) << app.err();
    EXPECT_FALSE(app.wait(0ms)) << "ended before the message was answered";
    const std::string id = dialogs("Varu Notes").front();
    command_output("DISPLAY=" + display() + " xdotool windowfocus --sync " + id + " key Return");
  }

  fs::path home;
};

TEST_F(AppStartupTest, ShowsThePanelOpensTheDatabaseAndWritesTheLog) {
  auto app = start();
  ASSERT_TRUE(app->started());
  // The panel appears at its content size of 490 x 640.
  ASSERT_TRUE(eventually([&] { return has_panel(); })) << app->err();
  EXPECT_TRUE(fs::is_regular_file(home / ".config" / kIdentifier / "notes.db"));

  const fs::path log = home / ".local/share" / kIdentifier / "logs" / "Varu Notes.log";
  ASSERT_TRUE(eventually([&] { return fs::exists(log) && fs::file_size(log) > 0; }));
  std::istringstream lines(read_text(log));
  const std::regex format(R"(^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[[^\]]+\]\[(ERROR|WARN|INFO|DEBUG|TRACE)\] .*$)");
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, format)) << line;
    ++count;
  }
  EXPECT_GT(count, 0);
  EXPECT_FALSE(app->wait(0ms)) << "the program ended by itself: " << app->err();
}

TEST_F(AppStartupTest, BlockedConfigurationFolderEndsWith101AndNoWindow) {
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / kIdentifier) << "not a folder";
  auto app = start();
  answer_failure_message(*app);
  const auto status = app->wait(30s);
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(*status, 101);
  EXPECT_NE(app->err().find("error while running application"), std::string::npos) << app->err();
  EXPECT_NE(app->err().find("sql"), std::string::npos) << app->err();
  EXPECT_FALSE(has_panel());
  EXPECT_TRUE(dialogs("Varu Notes").empty());
}

TEST_F(AppStartupTest, BlockedLogFolderEndsWith101) {
  fs::create_directories(home / ".local/share" / kIdentifier);
  std::ofstream(home / ".local/share" / kIdentifier / "logs") << "not a folder";
  auto app = start();
  answer_failure_message(*app);
  const auto status = app->wait(30s);
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(*status, 101);
  EXPECT_NE(app->err().find("error while running application: failed to initialise facility `log`"), std::string::npos)
      << app->err();
  EXPECT_FALSE(has_panel());
  EXPECT_TRUE(dialogs("Varu Notes").empty());
}

// Without a display there is nobody to show a message to: the line alone,
// and the program ends at once.
TEST_F(AppStartupTest, WithoutADisplayAFailureIsOnlyPrinted) {
  fs::create_directories(home / "run");
  chmod((home / "run").c_str(), 0700);
  auto app = start({}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", (home / "run").string()}});
  const auto status = app->wait(20s);
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(*status, 101);
  EXPECT_NE(app->err().find("cannot open display"), std::string::npos) << app->err();
}

TEST_F(AppStartupTest, EndSignalsEndTheProcessAsThatSignalWould) {
  for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(number);
    auto app = start();
    ASSERT_TRUE(app->started());
    ASSERT_TRUE(eventually([&] { return has_panel(); })) << app->err();
    kill(app->pid(), number);  // the program alone, as a session manager does
    const auto status = app->wait(10s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_EQ(*status, 128 + number) << app->err();
  }
}

// A Wayland socket that never answers: a client that connects to it stays
// pending in the listen queue, which the test can see without accepting.
class SilentWaylandSocket {
 public:
  explicit SilentWaylandSocket(const fs::path& runtime_dir) {
    fs::create_directories(runtime_dir);
    chmod(runtime_dir.c_str(), 0700);
    const fs::path path = runtime_dir / "wayland-varu-test";
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 8) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~SilentWaylandSocket() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  static const char* name() { return "wayland-varu-test"; }
  // Whether some client has connected.
  bool connected() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
  }

 private:
  int fd_ = -1;
};

TEST_F(AppStartupTest, WaylandSessionWithAnXDisplayRunsOnX11) {
  SilentWaylandSocket wayland(home / "run");
  ASSERT_TRUE(wayland.ok());
  auto app = start({}, {{"XDG_RUNTIME_DIR", (home / "run").string()},
                        {"WAYLAND_DISPLAY", SilentWaylandSocket::name()},
                        {"XDG_SESSION_TYPE", "wayland"}});
  ASSERT_TRUE(app->started());
  // On Wayland the program would wait for this socket forever; on X11 the
  // panel appears on the X server.
  ASSERT_TRUE(eventually([&] { return has_panel(); })) << app->err();
  EXPECT_FALSE(wayland.connected()) << "the program spoke to the Wayland compositor";
  EXPECT_FALSE(app->wait(0ms)) << app->err();
}

// Where no X display is offered, or the user asked for Wayland, the program
// goes to the Wayland compositor rather than giving up.
TEST_F(AppStartupTest, WaylandIsUsedWithoutAnXDisplayOrWhenTheUserAsksForIt) {
  const std::vector<std::map<std::string, std::string>> cases{
      {{"DISPLAY", ""}},
      {{"GDK_BACKEND", "wayland"}},
  };
  for (const auto& extra : cases) {
    SCOPED_TRACE(extra.begin()->first + "=" + extra.begin()->second);
    const fs::path runtime = home / ("run-" + extra.begin()->first);
    SilentWaylandSocket wayland(runtime);
    ASSERT_TRUE(wayland.ok());
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", runtime.string()},
                                           {"WAYLAND_DISPLAY", SilentWaylandSocket::name()},
                                           {"XDG_SESSION_TYPE", "wayland"}};
    env.insert(extra.begin(), extra.end());
    auto app = start({}, env);
    ASSERT_TRUE(app->started());
    EXPECT_TRUE(eventually([&] { return wayland.connected(); }, 10s)) << app->err();
  }
}

}  // namespace
}  // namespace varu
