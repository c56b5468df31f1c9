// The message after the web processes ended too often: the panel's text in
// its language once it gave one, English before, and its arguments read.
#include "src/lib/crash_message.h"

#include <gtest/gtest.h>

#include <optional>

namespace varu {
namespace {

// Runs the operation on `message`; answers the one outcome it gave.
Outcome set(CrashMessage& message, const Json& args) {
  // Stays empty if the responder is never called, so the fallback below turns a missing answer
  // into a failure instead of throwing.
  std::optional<Outcome> outcome;
  // Counts responder calls so that a missing or repeated answer fails the test.
  int answers = 0;
  Operations operations;
  // Registers the operation on a fresh registry bound to `message`, so every set writes into the
  // caller's object.
  register_crash_message_operation(operations, message);
  // The operation is found by its plugin-prefixed name; the caller is the main window, with the
  // final flag true.
  operations.invoke("plugin:app|set_crash_message", args, Caller{"main", "main", true}, Responder([&](Outcome o) {
                      outcome = std::move(o);
                      ++answers;
                    }));
  EXPECT_EQ(answers, 1);
  return outcome.value_or(Outcome{false, Json("no answer")});
}

TEST(CrashMessage, IsEnglishUntilThePanelGivesItsText) {
  CrashMessage message;
  // With nothing set, the app name and count given here are spliced into a fixed English sentence.
  EXPECT_EQ(crash_message_text(message, "Varu Notes", 3),
            "The windows of Varu Notes stopped unexpectedly 3 times within a minute, so Varu Notes ends now. "
            "The saved notes are kept; start Varu Notes again to go on.");
  // An empty label means none was given.
  EXPECT_EQ(message.ok_label, "");
}

TEST(CrashMessage, TheLastTextAndLabelThePanelGaveAreShown) {
  CrashMessage message;
  const auto first = set(message, Json{{"message", "便签窗口在一分钟内意外停止了 3 次"}, {"okButtonLabel", "确定"}});
  // A successful set answers ok with a null value.
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.value, Json(nullptr));
  EXPECT_EQ(crash_message_text(message, "Varu Notes", 3), "便签窗口在一分钟内意外停止了 3 次");
  EXPECT_EQ(message.ok_label, "确定");

  // The language changed; a label left out gives the toolkit's own again.
  EXPECT_TRUE(set(message, Json{{"message", "The windows stopped"}, {"okButtonLabel", nullptr}}).ok);
  // The newer text replaces the older one, and a null label clears the stored one to empty.
  EXPECT_EQ(crash_message_text(message, "Varu Notes", 3), "The windows stopped");
  EXPECT_EQ(message.ok_label, "");
  // A body without the label key at all is also accepted; only the text is checked here.
  EXPECT_TRUE(set(message, Json{{"message", "視窗意外停止"}}).ok);
  EXPECT_EQ(crash_message_text(message, "Varu Notes", 3), "視窗意外停止");
}

TEST(CrashMessage, ArgumentsThatCannotBeReadAreRefusedAndChangeNothing) {
  struct Case {
    Json args;
    const char* error;
  };
  // An absent message and a numeric message give the same missing-key error, while a label of the
  // wrong type gets its own error.
  const Case cases[] = {
      {Json::object(),
       "invalid args `message` for command `set_crash_message`: command set_crash_message missing required key message"},
      {Json{{"message", 3}},
       "invalid args `message` for command `set_crash_message`: command set_crash_message missing required key message"},
      {Json{{"message", "x"}, {"okButtonLabel", true}},
       "invalid args `okButtonLabel` for command `set_crash_message`: expected a string"},
  };
  for (const auto& c : cases) {
    // Each case starts from a non-empty text and label, so any partial write by a refused call
    // would show.
    CrashMessage message{"kept", "好"};
    const auto outcome = set(message, c.args);
    EXPECT_FALSE(outcome.ok) << c.args.dump();
    EXPECT_EQ(outcome.value, Json(c.error)) << c.args.dump();
    EXPECT_EQ(crash_message_text(message, "Varu Notes", 3), "kept");
    EXPECT_EQ(message.ok_label, "好");
  }
}

}  // namespace
}  // namespace varu
