/*
 * Tests the command dispatcher against a fake app. For an unknown name, `dispatch_command` answers
 * false and leaves the invocation untouched. Three commands are answered on the calling thread
 * before dispatch returns; the other eleven start as tasks answered on workers, and dispatch never
 * waits for them. The debug_log command is checked byte for byte through a redirected standard
 * error, covering bad arguments, a closed or broken stderr and lines from many threads. A seeded
 * random-body run checks that every command answers exactly once and that errors are text. Waiting
 * helpers pump the GLib main context, which the file commands need for their dialogs.
 */
#include "src/lib/dispatcher.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "host/runtime/main_loop.h"
#include "tests/fakes/fake_app.h"

namespace varu {
namespace {

using testing::AnswerBox;
using testing::FakeApp;
using testing::make_invocation;

// Command bodies may write the autostart entry or a desktop launcher: keep
// them inside a scratch home. Set before GLib first reads these variables.
struct ScratchHome {
  std::filesystem::path root;
  ScratchHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varu-dispatch-XXXXXX").string();
    // `mkdtemp` rewrites the XXXXXX in place, so it needs the mutable buffer from `data()`.
    root = mkdtemp(pattern.data());
    // Creates the standard subfolders plus Desktop, so commands that write a launcher find the
    // folder in place.
    for (const char* sub : {"config", "data", "cache", "Desktop"}) std::filesystem::create_directories(root / sub);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  }
  ~ScratchHome() {
    std::error_code ignored;
    // Removal errors are ignored so that teardown at exit cannot throw.
    std::filesystem::remove_all(root, ignored);
  }
};
// A namespace-scope object, so the variables are set during static initialisation, before any test
// body runs.
const ScratchHome scratch_home;

// These three answer synchronously; `kTasks` lists the eleven that run as tasks.
constexpr const char* kAtOnce[] = {"debug_log", "is_autostart_launch", "create_desktop_shortcut"};
constexpr const char* kTasks[] = {"import_notes",        "set_autostart",       "hide_note_window",
                                  "export_all_notes",    "minimize_to_tray",    "update_tray_menu",
                                  "close_note_window",   "create_note_window",  "update_note_window",
                                  "export_note_to_file", "is_autostart_enabled"};

// Waits for every box to hold an answer, serving the event loop meanwhile
// (the file commands hand their dialog to it).
bool wait_for_answers(std::vector<AnswerBox>& boxes, std::chrono::seconds timeout = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Drains every pending event without blocking before each check.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    bool all = true;
    // A box counts as answered once it holds at least one answer; callers check that it holds
    // exactly one.
    for (auto& box : boxes) all = all && box.count() > 0;
    if (all) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Sleeps briefly so the wait does not spin a core while tasks run.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Points standard error elsewhere for its lifetime.
class StderrRedirect {
 public:
  // Duplicates the original stderr first, so the destructor can put it back.
  explicit StderrRedirect(int target) : saved_(dup(STDERR_FILENO)) {
    // Flushes stdio buffers so that earlier output goes to the old target, not the new one.
    fflush(stderr);
    // A negative target closes stderr outright, to test writing with no standard error at all.
    if (target >= 0)
      dup2(target, STDERR_FILENO);
    else
      close(STDERR_FILENO);
  }
  ~StderrRedirect() {
    // Flushes again so output written during the redirect reaches the capture before stderr is
    // restored.
    fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StderrRedirect(const StderrRedirect&) = delete;
  StderrRedirect& operator=(const StderrRedirect&) = delete;

 private:
  int saved_;
};

// A scratch file that standard error can be pointed at and read back.
struct CaptureFile {
  // A class-wide counter gives each capture a unique file name inside the scratch home.
  std::filesystem::path path = scratch_home.root / ("stderr-" + std::to_string(counter++));
  // Opened read-write and truncated with mode 0600; the descriptor is what StderrRedirect is
  // pointed at.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ~CaptureFile() { close(fd); }
  std::string text() const {
    // Reads back by path through a fresh stream, so it sees everything written through the
    // descriptor.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static inline int counter = 0;
};

class Dispatcher : public ::testing::Test {
 protected:
  // Marks the test thread as the main thread before each test, so main-thread checks in the
  // commands see this thread.
  void SetUp() override { mark_main_thread(); }
};

TEST_F(Dispatcher, UnknownNamesAreHandedBackUnanswered) {
  // Near misses in case, spacing, length, a trailing NUL, an event-plugin name and a very long
  // name must all be unknown, so only exact names match.
  const std::string names[] = {"Debug_log",
                               "debug_log ",
                               "debug",
                               "",
                               "DEBUG_LOG",
                               "debug_lo",
                               "create_desktop_shortcuts",
                               "create_note_windoW",
                               std::string("debug_log\0", 10),
                               "plugin:event|emit",
                               "hide_note_windows",
                               "is_autostart_launcH",
                               std::string(1000, 'x')};
  FakeApp app;
  for (const auto& name : names) {
    AnswerBox box;
    auto invocation = make_invocation(name, Json::object(), box);
    // An unknown name returns false, and the invocation passed in with std::move must still hold
    // its name and an unanswered responder.
    EXPECT_FALSE(dispatch_command(app.context, std::move(invocation))) << name;
    EXPECT_FALSE(invocation.responder.answered()) << "the router still owns the answer for " << name;
    EXPECT_EQ(invocation.name, name);
  }
  // No window work happened for any unknown name.
  EXPECT_TRUE(app.windows.log().empty());
}

TEST_F(Dispatcher, RunsThreeCommandsAtOnceOnTheCallingThread) {
  FakeApp app;
  CaptureFile capture;
  // Stderr goes to a file so debug_log's line does not clutter the test output.
  StderrRedirect redirect(capture.fd);
  for (const char* name : kAtOnce) {
    AnswerBox box;
    EXPECT_TRUE(dispatch_command(app.context, make_invocation(name, Json::object(), box))) << name;
    // Answered before dispatch returns, on this same thread.
    EXPECT_EQ(box.count(), 1u) << name << " is answered before dispatch returns";
    EXPECT_EQ(box.answer_thread(), std::this_thread::get_id()) << name;
  }
}

TEST_F(Dispatcher, StartsTheOtherElevenAsTasksOnWorkers) {
  FakeApp app;
  std::vector<AnswerBox> boxes(std::size(kTasks));
  // All eleven are dispatched first, then waited on together.
  for (std::size_t i = 0; i < std::size(kTasks); ++i)
    EXPECT_TRUE(dispatch_command(app.context, make_invocation(kTasks[i], Json::object(), boxes[i]))) << kTasks[i];
  ASSERT_TRUE(wait_for_answers(boxes));
  for (std::size_t i = 0; i < std::size(kTasks); ++i) {
    // Each task's answer must come from a thread other than this one.
    EXPECT_NE(boxes[i].answer_thread(), std::this_thread::get_id()) << kTasks[i];
    EXPECT_EQ(boxes[i].count(), 1u) << kTasks[i];
  }
}

TEST_F(Dispatcher, NeverWaitsForATask) {
  FakeApp app;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The fake's window look-up blocks on the shared future, holding the task inside it until the
  // promise is set.
  app.windows.on_exists = [released](const std::string&) { released.wait(); };

  std::vector<AnswerBox> boxes(1);
  Json args{{"noteId", 1}, {"x", 0}, {"y", 0}, {"w", 200}, {"h", 200}, {"bgColor", "#fff"}, {"isTop", false}};
  EXPECT_TRUE(dispatch_command(app.context, make_invocation("create_note_window", args, boxes[0])));
  // Dispatch has returned while the task is still blocked, so there is no answer yet.
  EXPECT_EQ(boxes[0].count(), 0u) << "the task is still held up in its window look-up";
  release.set_value();
  ASSERT_TRUE(wait_for_answers(boxes));
  EXPECT_TRUE(boxes[0].wait()->ok);
  // Once released, the task creates the window named note-1 from noteId 1.
  EXPECT_TRUE(app.windows.window("note-1"));
}

TEST_F(Dispatcher, CommandsWithoutArgumentsIgnoreAnyBody) {
  // Whatever the stub or real body answers, it must not be an argument error.
  const InvocationBody bodies[] = {Json::object(), RawBytes{}, RawBytes{1, 2, 3}, Json(nullptr), Json::array(),
                                   Json("text")};
  // These four take no arguments. Whatever body arrives, an error they give must not be an
  // argument error.
  for (const char* name : {"import_notes", "minimize_to_tray", "is_autostart_launch", "is_autostart_enabled"}) {
    for (const auto& body : bodies) {
      // A fresh app for each body, so state from one run cannot affect the next.
      FakeApp app;
      std::vector<AnswerBox> boxes(1);
      EXPECT_TRUE(dispatch_command(app.context, make_invocation(name, body, boxes[0])));
      ASSERT_TRUE(wait_for_answers(boxes)) << name;
      auto outcome = *boxes[0].wait();
      if (!outcome.ok) {
        EXPECT_EQ(outcome.value.get<std::string>().find("invalid args"), std::string::npos) << name;
      }
    }
  }
}

TEST_F(Dispatcher, DebugLogWritesOneLineToStandardError) {
  // Each message gets the prefix "[JS DEBUG] " and one appended newline, and nothing is stripped:
  // "two\nlines\r\n" keeps its own line breaks and gains one more.
  const std::pair<std::string, std::string> lines[] = {
      {"hello", "[JS DEBUG] hello\n"},
      {"", "[JS DEBUG] \n"},
      {"two\nlines\r\n", "[JS DEBUG] two\nlines\r\n\n"},
      {"便签 ✓", "[JS DEBUG] 便签 ✓\n"},
  };
  FakeApp app;
  for (const auto& [message, written] : lines) {
    CaptureFile capture;
    AnswerBox box;
    {
      StderrRedirect redirect(capture.fd);
      EXPECT_TRUE(dispatch_command(app.context, make_invocation("debug_log", Json{{"message", message}}, box)));
    }
    EXPECT_EQ(capture.text(), written);
    // A zero wait: the answer must already be there.
    auto outcome = box.wait(std::chrono::milliseconds(0));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->ok);
    EXPECT_EQ(outcome->value, nullptr);
  }
}

TEST_F(Dispatcher, DebugLogRefusesABadMessageAndWritesNothing) {
  // An absent key, a number and a bytes payload each get their own exact error text.
  const std::pair<InvocationBody, std::string> cases[] = {
      {Json::object(), "invalid args `message` for command `debug_log`: command debug_log missing required key message"},
      {Json{{"message", 7}},
       "invalid args `message` for command `debug_log`: invalid type: integer `7`, expected a string"},
      {RawBytes{'h', 'i'},
       "invalid args `message` for command `debug_log`: command debug_log expected a value for key message but the "
       "IPC call used a bytes payload"},
  };
  FakeApp app;
  for (const auto& [body, error] : cases) {
    CaptureFile capture;
    AnswerBox box;
    {
      StderrRedirect redirect(capture.fd);
      dispatch_command(app.context, make_invocation("debug_log", body, box));
    }
    // A refused message writes nothing at all to stderr.
    EXPECT_EQ(capture.text(), "");
    auto outcome = box.wait(std::chrono::milliseconds(0));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->ok);
    EXPECT_EQ(outcome->value, error);
  }
}

TEST_F(Dispatcher, DebugLogWithoutAUsableStandardErrorStillAnswersNull) {
  FakeApp app;
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  close(pipe_ends[0]);  // nobody reads: a plain write would raise SIGPIPE
  // Tries both a closed stderr (-1) and a pipe with no reader. Either way, debug_log must still
  // answer ok with null.
  for (int target : {-1, pipe_ends[1]}) {
    AnswerBox box;
    {
      StderrRedirect redirect(target);
      dispatch_command(app.context, make_invocation("debug_log", Json{{"message", "lost"}}, box));
    }
    auto outcome = box.wait(std::chrono::milliseconds(0));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->ok);
    EXPECT_EQ(outcome->value, nullptr);
  }
  // The write end is closed only after both redirects have put stderr back.
  close(pipe_ends[1]);
}

TEST_F(Dispatcher, DebugLogLinesFromManyThreadsDoNotInterleave) {
  FakeApp app;
  CaptureFile capture;
  // 8 threads each write 100 lines of 2000 copies of their own letter, a through h.
  constexpr int kThreads = 8, kLines = 100;
  {
    StderrRedirect redirect(capture.fd);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&app, t] {
        const std::string message(2000, static_cast<char>('a' + t));
        for (int i = 0; i < kLines; ++i) {
          AnswerBox box;
          dispatch_command(app.context, make_invocation("debug_log", Json{{"message", message}}, box));
        }
      });
    for (auto& thread : threads) thread.join();
  }
  std::istringstream lines(capture.text());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // 11 is the length of "[JS DEBUG] ", so every line is that prefix plus the whole 2000-byte
    // message.
    ASSERT_EQ(line.size(), 11u + 2000u);
    EXPECT_EQ(line.substr(0, 11), "[JS DEBUG] ");
    // Every byte after the prefix must equal the first one, so a line holding two threads' letters
    // fails.
    EXPECT_EQ(line.find_first_not_of(line[11], 11), std::string::npos) << "a line mixed with another";
  }
  // 8 × 100 = 800 lines, so none was lost or split.
  EXPECT_EQ(count, kThreads * kLines);
}

// Random bodies against every command: none crashes the host and every one
// is answered exactly once, whatever the (possibly still stub) body answers.
class RandomBodies {
 public:
  explicit RandomBodies(unsigned seed) : random_(seed) {}

  InvocationBody next() {
    // Out of 10 picks: 1 gives raw bytes, 1 gives any value, and 8 give an object of the known
    // keys.
    switch (pick(10)) {
      case 0: return random_bytes();
      case 1: return value(2);  // anything, rarely an object
      default: return object_of_known_keys();
    }
  }

 private:
  // Uniform over 0 to n-1; n must be at least 1.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  RawBytes random_bytes() {
    // From 0 to 15 random bytes.
    RawBytes bytes(pick(16));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(pick(256));
    return bytes;
  }

  std::string text() {
    // The samples cover empty text, a colour, escapes and a newline, a control byte, JSON text, a
    // parent path, a space, a command-line flag and SQL-like text.
    static const char* const samples[] = {"", "#fff9c4", "便签", "a\"b\\c\n", "\x1b", "{\"notes\":[]}",
                                          "../../etc/passwd", "x y", "--autostart", "'; DROP TABLE notes; --"};
    return samples[pick(std::size(samples))];
  }

  Json value(int depth) {
    // While depth remains there are 12 choices, adding arrays and objects; at depth 0 only the ten
    // scalar kinds are left, which bounds the nesting.
    switch (pick(depth > 0 ? 12 : 10)) {
      case 0: return nullptr;
      case 1: return pick(2) == 0;
      case 2: return static_cast<std::int64_t>(pick(2000)) - 1000;
      case 3: return INT64_MIN;
      // Values just above INT64_MAX, and the largest uint64, probe integer-range handling.
      case 4: return std::uint64_t{9223372036854775808ULL} + pick(1000);
      case 5: return std::numeric_limits<std::uint64_t>::max();
      // Fractions in sevenths, from about -7143 to +7143.
      case 6: return (static_cast<double>(pick(100000)) - 50000) / 7.0;
      case 7: return 1e300;
      case 8:
      case 9: return text();
      case 10: {
        Json array = Json::array();
        for (std::size_t i = pick(4); i > 0; --i) array.push_back(value(depth - 1));
        return array;
      }
      default: {
        Json object = Json::object();
        // Keys are drawn from the samples, so a repeated key overwrites the earlier member.
        for (std::size_t i = pick(4); i > 0; --i) object[text()] = value(depth - 1);
        return object;
      }
    }
  }

  // Mostly well-typed members, so the bodies past the argument reading run too.
  Json object_of_known_keys() {
    // Each key is paired with a kind: 0 a small signed integer, 1 a boolean, 2 text, 3 a number.
    static const std::pair<const char*, int> keys[] = {
        {"message", 2},   {"enabled", 1},  {"noteId", 0},    {"notesJson", 2},  {"panelText", 2},
        {"newText", 2},   {"quitText", 2}, {"tooltip", 2},   {"x", 3},          {"y", 3},
        {"w", 3},         {"h", 3},        {"bgColor", 2},   {"isTop", 1},      {"content", 2},
        {"shortcutName", 2}};
    Json object = Json::object();
    for (const auto& [key, kind] : keys) {
      // 1 pick in 20 leaves the key out, 1 in 20 gives a value of any type, and the other 18 give
      // the right type.
      const std::size_t roll = pick(20);
      if (roll == 0) continue;               // missing
      if (roll == 1) {                       // mistyped
        object[key] = value(1);
        continue;
      }
      switch (kind) {
        // From -5 to 44.
        case 0: object[key] = static_cast<std::int64_t>(pick(50)) - 5; break;
        case 1: object[key] = pick(2) == 0; break;
        case 2: object[key] = text(); break;
        // Either a double in thirds below 1000, or an unsigned integer below 3000.
        default: object[key] = pick(2) ? Json(static_cast<double>(pick(3000)) / 3) : Json(pick(3000)); break;
      }
    }
    // One object in four gains an unknown key that the commands must tolerate.
    if (pick(4) == 0) object["extra"] = value(1);
    return object;
  }

  std::mt19937 random_;
};

TEST_F(Dispatcher, RandomBodiesAreAnsweredExactlyOnce) {
  // All fourteen names; round i uses name i modulo fourteen.
  std::vector<const char*> names(std::begin(kAtOnce), std::end(kAtOnce));
  names.insert(names.end(), std::begin(kTasks), std::end(kTasks));
  constexpr int kRounds = 3000;
  std::vector<AnswerBox> boxes(kRounds);
  // A fixed seed, so a failing run can be repeated.
  RandomBodies bodies(20240611);
  int not_handled = 0;
  {
    FakeApp app;
    // A main window exists, so commands that need one get past that check.
    app.windows.add_window("main");
    // Stderr goes to /dev/null because the debug_log rounds write to it.
    int devnull = open("/dev/null", O_WRONLY);
    StderrRedirect quiet(devnull);
    for (int i = 0; i < kRounds; ++i) {
      const char* name = names[static_cast<std::size_t>(i) % names.size()];
      // Every listed name must be handled, whatever the body.
      if (!dispatch_command(app.context, make_invocation(name, bodies.next(), boxes[static_cast<std::size_t>(i)])))
        ++not_handled;
    }
    ASSERT_TRUE(wait_for_answers(boxes));
    close(devnull);
  }  // the task runtime has ended here: no task can still add an answer
  EXPECT_EQ(not_handled, 0);
  for (int i = 0; i < kRounds; ++i) {
    auto& box = boxes[static_cast<std::size_t>(i)];
    // Exactly one answer per round, including tasks that finished after dispatch returned.
    ASSERT_EQ(box.count(), 1u) << names[static_cast<std::size_t>(i) % names.size()] << " round " << i;
    auto outcome = *box.wait();
    if (!outcome.ok) {
      // Errors must be JSON strings.
      EXPECT_TRUE(outcome.value.is_string()) << "an error is always a text";
    }
  }
}

}  // namespace
}  // namespace varu
