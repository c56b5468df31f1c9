// The router between pages and the host: invoke key, grants, plugins and the
// command dispatcher, each invocation answered once.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/ipc/command_router.h"
#include "manifest/grant_table.h"

namespace varu {
namespace {

// Twenty characters, the length make_invoke_key produces; the router under test accepts only this
// key.
constexpr const char* kKey = "0123456789abcdefghij";

struct Answer {
  int count = 0;
  std::optional<Outcome> outcome;
};

// Each call of the responder bumps count and keeps the latest outcome, so a count above one would
// show a double answer.
Responder recording(Answer& answer) {
  return Responder([&answer](Outcome o) {
    ++answer.count;
    answer.outcome = std::move(o);
  });
}

class RouterTest : public ::testing::Test {
 protected:
  // Registers three window operations that log "command@window label" and resolve null. The
  // dispatcher takes only debug_log; returning false for other names lets the router answer not
  // found.
  void SetUp() override {
    for (const char* operation : {"set_always_on_top", "close", "minimize"}) {
      router.operations().add("window", operation, [this](ArgumentReader& args, const Caller& caller, Responder r) {
        plugin_calls.push_back(args.command() + "@" + caller.window_label);
        r.resolve(nullptr);
      });
    }
    router.set_dispatcher([this](Invocation&& inv) {
      if (inv.name != "debug_log") return false;
      dispatched.push_back(inv.name + "@" + inv.window_label);
      inv.responder.resolve(nullptr);
      return true;
    });
  }

  Answer send(Json message, Caller caller = {"main", "main", true}) {
    Answer answer;
    router.route(message, caller, recording(answer));
    return answer;
  }

  // A nullopt key leaves the key field out entirely, which differs from sending a wrong key.
  static Json call(const std::string& cmd, Json args = Json::object(), std::optional<std::string> key = kKey) {
    Json m{{"cmd", cmd}, {"args", std::move(args)}};
    if (key) m["key"] = *key;
    return m;
  }

  // grants is declared before router, so it is built first and stays alive as long as the router
  // holding its address.
  GrantTable grants = build_grant_table();
  CommandRouter router{kKey, &grants};
  std::vector<std::string> plugin_calls;
  std::vector<std::string> dispatched;
};

// Gives an empty string when there is no answer or the answer succeeded.
std::string error_of(const Answer& a) { return a.outcome && !a.outcome->ok ? a.outcome->value.get<std::string>() : ""; }

TEST_F(RouterTest, RefusesCallsWithoutTheInvokeKey) {
  // The messages lack the key, carry a wrong one or a number, or are not an object at all. Each
  // gets one refusal and nothing runs.
  for (const Json& message : {call("debug_log", {{"message", ""}}, std::nullopt),
                              call("debug_log", {{"message", ""}}, std::string("wrong")),
                              Json{{"cmd", "debug_log"}, {"key", 7}}, Json::array(), Json()}) {
    const Answer a = send(message);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(error_of(a), "invalid invoke key");
  }
  EXPECT_TRUE(dispatched.empty());
  EXPECT_TRUE(plugin_calls.empty());
}

TEST_F(RouterTest, GrantedKeysReachTheirPluginPerWindowLabel) {
  struct Case {
    std::string window;
    bool local;
    std::string cmd;
    bool allowed;
  };
  // "note-" matches because the star may match nothing, and "Note-1" fails on case. A non-local
  // main is refused, and minimize is registered in SetUp but not granted. "Plugin:" with a capital
  // is no plugin key and falls to the dispatcher, which does not know it.
  const std::vector<Case> cases = {
      {"main", true, "plugin:window|set_always_on_top", true},
      {"note-42", true, "plugin:window|set_always_on_top", true},
      {"note-", true, "plugin:window|close", true},
      {"settings", true, "plugin:window|close", false},
      {"Note-1", true, "plugin:window|close", false},
      {"main", false, "plugin:window|close", false},
      {"main", true, "plugin:window|minimize", false},
      {"main", true, "plugin:log|log", false},
      {"main", true, "Plugin:window|close", false},
  };
  for (const auto& c : cases) {
    plugin_calls.clear();
    const Answer a = send(call(c.cmd, {{"value", true}}), {c.window, c.window, c.local});
    EXPECT_EQ(a.count, 1) << c.cmd << " from " << c.window;
    if (c.allowed) {
      ASSERT_TRUE(a.outcome && a.outcome->ok) << c.cmd << " from " << c.window << ": " << error_of(a);
      EXPECT_EQ(plugin_calls.size(), 1u);
    } else if (c.cmd.starts_with("plugin:")) {
      EXPECT_EQ(error_of(a), "Command " + c.cmd + " not allowed by ACL") << c.window;
      EXPECT_TRUE(plugin_calls.empty());
    } else {
      EXPECT_EQ(error_of(a), "Command " + c.cmd + " not found");
    }
  }
}

TEST_F(RouterTest, NativeCommandsNeedNoGrant) {
  // settings holds no grants, yet debug_log reaches the dispatcher from it, so native commands
  // skip the grant table.
  for (const std::string window : {"main", "note-7", "settings"}) {
    const Answer a = send(call("debug_log", {{"message", "x"}}), {window, window, true});
    EXPECT_TRUE(a.outcome && a.outcome->ok) << window;
  }
  EXPECT_EQ(dispatched, (std::vector<std::string>{"debug_log@main", "debug_log@note-7", "debug_log@settings"}));
}

TEST_F(RouterTest, UnknownNamesAnswerNotFound) {
  // Names are matched exactly, case included.
  EXPECT_EQ(error_of(send(call("debug"))), "Command debug not found");
  EXPECT_EQ(error_of(send(call("Debug_log"))), "Command Debug_log not found");
  // Granted, but no such bridge is served.
  EXPECT_EQ(error_of(send(call("plugin:sql|select"))), "Command plugin:sql|select not found");
}

TEST_F(RouterTest, GrantedKeysReachTheirOperationWithItsArguments) {
  std::vector<std::string> operation_calls;
  const auto record = [&operation_calls](ArgumentReader& args, const Caller& caller, Responder r) {
    operation_calls.push_back(args.command() + "@" + caller.window_label);
    const auto value = args.boolean("value");
    // reject is returned so resolve is never reached when value is missing or not a boolean.
    if (!args.ok()) return r.reject(args.error());
    r.resolve(*value);
  };
  // Adding close and minimize again replaces the SetUp handlers: the resolved value true comes
  // from record, not from the SetUp handler's null.
  router.operations().add("window", "close", record);
  router.operations().add("window", "minimize", record);  // no grant names it

  const Answer closed = send(call("plugin:window|close", {{"value", true}}), {"note-3", "note-3", true});
  ASSERT_TRUE(closed.outcome && closed.outcome->ok) << error_of(closed);
  EXPECT_EQ(closed.outcome->value, Json(true));
  // Arguments that are not an object read as none.
  EXPECT_EQ(error_of(send(call("plugin:window|close", Json::array()))),
            "invalid args `value` for command `close`: command close missing required key value");
  // minimize is refused by the ACL even though a handler exists, while a granted key with no
  // handler answers not found, so the grant check comes before the handler lookup.
  EXPECT_EQ(error_of(send(call("plugin:window|minimize"))), "Command plugin:window|minimize not allowed by ACL");
  // The array call is still logged as close@main because record logs before reading its argument.
  EXPECT_EQ(operation_calls, (std::vector<std::string>{"close@note-3", "close@main"}));

  // Granted, but no room handles it.
  EXPECT_EQ(error_of(send(call("plugin:window|hide"))), "Command plugin:window|hide not found");
}

TEST_F(RouterTest, RawBytesReachTheDispatcherAsBytes) {
  std::optional<InvocationBody> body;
  // This dispatcher replaces the SetUp one and accepts every name. A "bytes" field in place of
  // "args" reaches it as the RawBytes alternative of the body.
  router.set_dispatcher([&body](Invocation&& inv) {
    body = inv.body;
    inv.responder.resolve(nullptr);
    return true;
  });
  send(Json{{"cmd", "hide_note_window"}, {"key", kKey}, {"bytes", {1, 2, 255}}});
  ASSERT_TRUE(body);
  ASSERT_TRUE(std::holds_alternative<RawBytes>(*body));
  EXPECT_EQ(std::get<RawBytes>(*body), (RawBytes{1, 2, 255}));
}

TEST(ResponderTest, AnswersOnceAndStillAnswersWhenDropped) {
  Answer a;
  {
    // After resolve, the later reject is ignored.
    Responder r = recording(a);
    r.resolve(1);
    r.reject("late");
  }
  EXPECT_EQ(a.count, 1);
  EXPECT_TRUE(a.outcome->ok);

  Answer dropped;
  { Responder r = recording(dropped); }
  EXPECT_EQ(dropped.count, 1);
  EXPECT_FALSE(dropped.outcome->ok);
}

}  // namespace
}  // namespace varu
