// Random page messages through the router into the SQL bridge and the event
// bus: none may crash the host, and each is answered exactly once with a
// value or an error text.
#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "host/ipc/command_router.h"
#include "host/ipc/page_event_bus.h"
#include "host/runtime/main_loop.h"
#include "host/sql/sql_bridge.h"
#include "manifest/grant_table.h"

namespace varu {
namespace {

// The router is built with this key, and every routed message, whether scripted or generated,
// carries it as its "key" member.
constexpr const char* kKey = "fuzz-key-000000000000";

// Builds random message trees from a seeded std::mt19937, so a fixed seed replays the same
// sequence of messages on the same standard library.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  // Uniform over 0 to n - 1; n must be at least 1, because n = 0 would turn the upper bound into
  // the largest size_t.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  // With depth > 0 all nine cases are possible; at depth 0 only the seven scalar cases are, so
  // each nested array or object lowers depth and the recursion ends.
  Json value(int depth) {
    switch (pick(depth > 0 ? 9 : 7)) {
      case 0: return nullptr;
      case 1: return pick(2) == 0;
      // pick(20) gives 0..19, so integers run from -3 to 16 and include negatives and zero.
      case 2: return static_cast<std::int64_t>(pick(20)) - 3;
      // A magnitude near the top of the double range, with either sign.
      case 3: return 1e300 * (pick(2) ? 1 : -1);
      case 4: return 0.5;
      case 5:
      // Two cases fall through to text, so strings come up twice as often as any other scalar.
      case 6: return text();
      case 7: {
        Json array = Json::array();
        // Zero to four elements, each built one level shallower.
        for (std::size_t i = pick(5); i > 0; --i) array.push_back(value(depth - 1));
        return array;
      }
      default: {
        Json object = Json::object();
        // Zero to two members; a repeated key overwrites the earlier value, so an object can end
        // up smaller than its roll.
        for (std::size_t i = pick(3); i > 0; --i) object[text()] = value(depth - 1);
        return object;
      }
    }
  }

  std::string text() {
    static const char* const samples[] = {"", "x", "note-1", "main", "\xff\xfe", "?", "'; DROP TABLE t; --",
                                          "sqlite:../escape.db", "sqlite:/etc/passwd", "sqlite:fuzz.db",
                                          "new-note", "window-moved"};
    return samples[pick(std::size(samples))];
  }

  std::string query() {
    static const char* const samples[] = {
        "SELECT * FROM t", "SELECT ?, ?, ?", "INSERT INTO t (a, b) VALUES (?, ?)", "UPDATE t SET a = ? WHERE b = ?",
        "DELETE FROM t WHERE a = ?", "SELEC nothing", "", "SELECT * FROM missing", "PRAGMA journal_mode=WAL",
        "SELECT 1; DROP TABLE t", "SELECT zeroblob(10)", "SELECT char(255, 0, 65)"};
    return samples[pick(std::size(samples))];
  }

  // Each argument is present with a chance of 7 in 8, and each is usually the right shape but
  // sometimes a random value. The command list includes unknown and non-plugin names.
  Json message(const std::vector<std::string>& handles) {
    static const char* const commands[] = {
        "plugin:sql|load",     "plugin:sql|select",     "plugin:sql|execute",  "plugin:sql|close",
        "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",   "plugin:event|emit_to",
        "plugin:app|version",  "plugin:sql|nothing",    "plugin:window|minimize", "debug_log"};
    Json args = Json::object();
    // pick(8) is non-zero 7 times in 8.
    const auto roll = [&] { return pick(8); };
    // When handles exist, a known handle is used 2 times in 3; otherwise "db" is a random value.
    if (roll()) args["db"] = handles.empty() || pick(3) == 0 ? value(1) : Json(handles[pick(handles.size())]);
    if (roll()) args["query"] = pick(4) ? Json(query()) : value(1);
    if (roll()) {
      Json values = Json::array();
      for (std::size_t i = pick(4); i > 0; --i) values.push_back(value(1));
      args["values"] = pick(5) ? values : value(1);
    }
    if (roll()) args["event"] = pick(4) ? Json(text()) : value(1);
    // Handler and event ids are small non-negative numbers 2 times in 3.
    if (roll()) args["handler"] = pick(3) ? Json(pick(10)) : value(1);
    if (roll()) args["eventId"] = pick(3) ? Json(pick(10)) : value(1);
    if (roll()) args["target"] = pick(2) ? Json{{"kind", "Window"}, {"label", text()}} : value(1);
    if (roll()) args["payload"] = value(2);
    Json m{{"cmd", commands[pick(std::size(commands))]}, {"key", kKey}};
    // Nine times in ten the arguments are an object; otherwise they are any random value, which
    // may be a scalar or an array.
    m["args"] = pick(10) ? args : value(1);
    return m;
  }

 private:
  std::mt19937 random_;
};

TEST(HostPluginsFuzz, RandomMessagesAreAnsweredExactlyOnce) {
  mark_main_thread();
  // The folder name includes the process id, and any leftover folder with that name is removed so
  // the bridge starts empty.
  const auto folder = std::filesystem::temp_directory_path() / ("varu-fuzz-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  SqlBridge sql(folder);
  ASSERT_FALSE(sql.preload("sqlite:fuzz.db"));
  // Delivered scripts are discarded, since only the answers are checked.
  PageEventBus events([](const std::string&, const std::string&) {});
  GrantTable grants = build_grant_table();
  CommandRouter router(kKey, &grants);
  register_sql_operations(router.operations(), sql);
  register_event_operations(router.operations(), events);
  router.set_dispatcher([](Invocation&&) { return false; });

  // A table for the statements to work on, through the same channel.
  std::vector<std::string> handles;
  // The mutex guards answers and handles, and the count is atomic, because the final wait loop
  // lets answers arrive while this thread sleeps.
  std::mutex mutex;
  std::atomic<int> answered{0};
  // One slot per message. Slots 0 and 1 are used by the load and the table creation.
  std::vector<int> answers(4000, 0);
  // Each responder counts the answers for its slot. It requires every error to carry a text, and
  // it records any successful text starting with "sqlite:fuzz.db#" as a handle that later messages
  // can use.
  auto respond = [&](std::size_t index) {
    return Responder([&, index](Outcome outcome) {
      std::lock_guard lock(mutex);
      ++answers[index];
      if (!outcome.ok) {
        EXPECT_TRUE(outcome.value.is_string()) << "an error is always a text";
      }
      if (outcome.ok && outcome.value.is_string() && outcome.value.get<std::string>().starts_with("sqlite:fuzz.db#")) {
        handles.push_back(outcome.value.get<std::string>());
      }
      ++answered;
    });
  };
  router.route(Json{{"cmd", "plugin:sql|load"}, {"key", kKey}, {"args", {{"db", "sqlite:fuzz.db"}}}},
               Caller{"main", "main", true}, respond(0));
  // The load must already have been answered when route returns, or no handle would be known here.
  ASSERT_EQ(handles.size(), 1u);
  // Creates the table t (a, b) that the sample queries refer to.
  router.route(Json{{"cmd", "plugin:sql|execute"}, {"key", kKey},
                    {"args", {{"db", handles[0]}, {"query", "CREATE TABLE t (a, b)"}, {"values", Json::array()}}}},
               Caller{"main", "main", true}, respond(1));

  Generator generate(7);
  for (std::size_t i = 2; i < answers.size(); ++i) {
    // Takes a copy of the handles under the lock, so the generator reads a stable list while
    // answers may still append to it.
    std::vector<std::string> known;
    {
      std::lock_guard lock(mutex);
      known = handles;
    }
    // Every third message, where i % 3 == 0, comes from page note-3. The rest come from main.
    const Caller caller{i % 3 ? "main" : "note-3", i % 3 ? "main" : "note-3", true};
    router.route(generate.message(known), caller, respond(i));
    // Runs pending main-context work until none is left, so deferred answers and deliveries happen
    // before the next message.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  // Allows up to sixty seconds for answers that come from other threads.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (answered.load() < static_cast<int>(answers.size()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  sql.close_all();
  std::lock_guard lock(mutex);
  // A zero means a message got no answer, and two or more means it was answered twice.
  for (std::size_t i = 0; i < answers.size(); ++i) ASSERT_EQ(answers[i], 1) << "message " << i;
  // The "sqlite:../escape.db" sample would place a file beside the bridge folder; that file must
  // not exist.
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escape.db"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace varu
