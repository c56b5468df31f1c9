// Broadcasts reach every listening page (the sender too) and native
// listeners; window events reach the listeners of that window.
#include <gtest/gtest.h>

#include <glib.h>

#include <map>
#include <optional>
#include <vector>

#include "host/ipc/page_event_bus.h"
#include "host/runtime/main_loop.h"

namespace varu {
namespace {

// Records each delivered script by page name in arrival order. Tests call drain before checking,
// so scripts that the bus queues on the main context are counted.
class EventBusTest : public ::testing::Test {
 protected:
  void SetUp() override { mark_main_thread(); }

  void drain() {
    // With may_block FALSE, each iteration returns FALSE once nothing was dispatched.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  std::map<std::string, std::vector<std::string>> delivered;
  // Declared after delivered, so it is constructed later and destroyed first, and its callback
  // never writes into a map that has already been destroyed.
  PageEventBus bus{[this](const std::string& page, const std::string& script) { delivered[page].push_back(script); }};
};

TEST_F(EventBusTest, BroadcastReachesEveryListeningPageAndNativeListeners) {
  // Arguments are the page, the event name, an optional target window and the page's handler id.
  // The id reappears in the script as deliver(11, ...).
  bus.listen("main", "note-updated", std::nullopt, 11);
  bus.listen("note-3", "note-updated", std::nullopt, 4);
  bus.listen("note-4", "settings-changed", std::nullopt, 5);
  std::vector<Json> native;
  bus.listen_native("note-updated", [&](const std::string&, const Json& payload) { native.push_back(payload); });

  ASSERT_TRUE(bus.emit("note-updated", Json{{"id", 3}}));
  drain();
  ASSERT_EQ(delivered["main"].size(), 1u);
  EXPECT_NE(delivered["main"][0].find("deliver(11,"), std::string::npos);
  // The event name and the payload are written into the script as JSON.
  EXPECT_NE(delivered["main"][0].find(R"("event":"note-updated")"), std::string::npos);
  EXPECT_NE(delivered["main"][0].find(R"("payload":{"id":3})"), std::string::npos);
  EXPECT_EQ(delivered["note-3"].size(), 1u);
  // note-4 listens only to a different event, so it gets nothing.
  EXPECT_TRUE(delivered["note-4"].empty());
  // The native listener gets the payload once, with the same value that was emitted.
  EXPECT_EQ(native, (std::vector<Json>{Json{{"id", 3}}}));
}

TEST_F(EventBusTest, WindowEventsReachOnlyThatWindowsListeners) {
  // Only the first listener targets the window that is emitted to. The second targets a different
  // window, and the third has no target, so neither of them hears emit_to("note-3").
  bus.listen("note-3", "window-moved", std::string("note-3"), 1);
  bus.listen("main", "window-moved", std::string("note-9"), 2);
  bus.listen("note-9", "window-moved", std::nullopt, 3);
  bus.emit_to("note-3", "window-moved", Json{{"x", 1}, {"y", 2}});
  drain();
  EXPECT_EQ(delivered["note-3"].size(), 1u);
  EXPECT_TRUE(delivered["main"].empty());
  EXPECT_TRUE(delivered["note-9"].empty());
}

TEST_F(EventBusTest, UnlistenAndForgottenPagesHearNothing) {
  // listen returns the id that unlisten needs together with the page name.
  const auto id = bus.listen("main", "new-note", std::nullopt, 1);
  bus.listen("note-1", "new-note", std::nullopt, 2);
  bus.unlisten("main", id);
  // forget_page drops every listener of that page at once.
  bus.forget_page("note-1");
  bus.emit("new-note", nullptr);
  drain();
  // Empty means no page got even one script, because an entry is created only on delivery.
  EXPECT_TRUE(delivered.empty());
}

TEST_F(EventBusTest, EventNamesAndPayloadsCannotBreakOutOfTheScript) {
  // The listened name and the payload contain quotes, parentheses, a closing script tag and a line
  // separator.
  bus.listen("main", "x\"); alert(1); (\"", std::nullopt, 1);
  bus.emit("x\"); alert(1); (\"", Json("</script>\u2028"));
  drain();
  ASSERT_EQ(delivered["main"].size(), 1u);
  // The name and payload travel inside one JSON object literal.
  EXPECT_NE(delivered["main"][0].find(R"("event":"x\"); alert(1); (\"")"), std::string::npos);
}

// The page operations: a listener kept for the calling page, emits delivered
// at once, and each refused argument named with the first one wrong.
class EventOperationsTest : public EventBusTest {
 protected:
  void SetUp() override {
    EventBusTest::SetUp();
    // Registers the page operations against the fixture's own bus, so deliveries land in
    // delivered.
    register_event_operations(operations, bus);
  }

  // Calls one event operation as the given page. It expects exactly one answer before the call
  // returns, and turns a missing answer into a failure with the text "no answer".
  Outcome invoke(std::string_view operation, const Json& args, const std::string& page = "main") {
    std::optional<Outcome> outcome;
    int answers = 0;
    operations.invoke(Operations::key("event", operation), args, Caller{page, page, true}, Responder([&](Outcome o) {
                        outcome = std::move(o);
                        ++answers;
                      }));
    EXPECT_EQ(answers, 1) << operation;
    return outcome.value_or(Outcome{false, Json("no answer")});
  }

  Operations operations;
};

TEST_F(EventOperationsTest, ListenEmitAndUnlistenReachTheCallingPage) {
  // The answer value of a successful listen is the event id that unlisten takes later.
  const Outcome listened = invoke("listen", {{"event", "new-note"}, {"handler", 7u}}, "note-2");
  ASSERT_TRUE(listened.ok) << listened.value;
  const Outcome targeted =
      invoke("listen", {{"event", "moved"}, {"handler", 8u}, {"target", {{"kind", "Window"}, {"label", "note-5"}}}});
  ASSERT_TRUE(targeted.ok) << targeted.value;

  EXPECT_TRUE(invoke("emit", {{"event", "new-note"}, {"payload", 3}}).ok);
  // For emit_to the target is a plain label, while listen takes an object with kind and label.
  EXPECT_TRUE(invoke("emit_to", {{"event", "moved"}, {"target", "note-5"}}).ok);
  // Checked without drain, since emits are answered and delivered within the call.
  ASSERT_EQ(delivered["note-2"].size(), 1u);
  EXPECT_NE(delivered["note-2"][0].find("deliver(7,"), std::string::npos);
  EXPECT_NE(delivered["note-2"][0].find(R"("payload":3)"), std::string::npos);
  ASSERT_EQ(delivered["main"].size(), 1u);
  EXPECT_NE(delivered["main"][0].find("deliver(8,"), std::string::npos);

  // Only the page that listened can take its listener away.
  EXPECT_TRUE(invoke("unlisten", {{"event", "new-note"}, {"eventId", listened.value}}, "main").ok);
  // The owning page removes the listener, so the next emit reaches nobody and note-2 still holds
  // one script.
  EXPECT_TRUE(invoke("unlisten", {{"event", "new-note"}, {"eventId", listened.value}}, "note-2").ok);
  invoke("emit", {{"event", "new-note"}});
  EXPECT_EQ(delivered["note-2"].size(), 1u);
}

// Each error text has the form "invalid args `key` for command `op`: reason", naming the first
// argument that was refused.
TEST_F(EventOperationsTest, RefusedArgumentsNameTheFirstWrongOne) {
  struct Case {
    const char* operation;
    Json args;
    const char* error;
  };
  const Case cases[] = {
      {"emit", Json::object(), "invalid args `event` for command `emit`: expected a non-empty string"},
      {"emit", {{"event", ""}}, "invalid args `event` for command `emit`: expected a non-empty string"},
      {"listen", {{"event", 3}, {"handler", "x"}}, "invalid args `event` for command `listen`: expected a non-empty string"},
      {"listen", {{"event", "e"}, {"handler", -1}}, "invalid args `handler` for command `listen`: expected a callback id"},
      {"unlisten", {{"event", "e"}}, "invalid args `eventId` for command `unlisten`: expected an event id"},
      {"emit_to", {{"event", "e"}, {"target", {{"kind", "Window"}}}},
       "invalid args `target` for command `emit_to`: expected a window label"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = invoke(c.operation, c.args);
    EXPECT_FALSE(outcome.ok) << c.args;
    EXPECT_EQ(outcome.value, Json(c.error)) << c.args;
  }
  // No refused emit delivers anything.
  EXPECT_TRUE(delivered.empty());
}

}  // namespace
}  // namespace varu
