// The dialog operations a page invokes: arguments read, the box put on the
// caller's window, and one answer each.
#include <gtest/gtest.h>

#include <optional>

#include "host/dialog/dialog_operations.h"
#include "tests/fakes/fake_dialogs.h"

namespace varu {
namespace {

// count records how many times the responder was called, so tests can insist on exactly one
// answer.
struct Answer {
  std::optional<Outcome> outcome;
  int count = 0;
};

// Builds a fresh operation table holding the dialog room over the given fake and invokes one
// dialog operation as the main window. The answer is read as soon as invoke returns, so only
// answers given by then are seen.
Answer run(testing::FakeDialogs& dialogs, std::string_view operation, const Json& args) {
  Answer answer;
  Operations operations;
  register_dialog_operations(operations, dialogs);
  operations.invoke(Operations::key("dialog", operation), args, Caller{"main", "main", true},
                    Responder([&](Outcome o) {
                      answer.outcome = std::move(o);
                      ++answer.count;
                    }));
  return answer;
}

TEST(DialogPlugin, ConfirmAsksOnTheCallersWindowWithItsLabelsAndAnswersTheChoice) {
  // A fresh fake for each choice keeps questions() at one entry, and both true and false must come
  // back as the value.
  for (const bool choice : {true, false}) {
    testing::FakeDialogs dialogs;
    dialogs.answer = choice;
    const auto answer = run(dialogs, "confirm",
                            Json{{"message", "确定删除此便签？\n删除的便签将进入回收站"},
                                 {"okButtonLabel", "确定"},
                                 {"cancelButtonLabel", "取消"}});
    ASSERT_EQ(answer.count, 1);
    EXPECT_TRUE(answer.outcome->ok);
    EXPECT_EQ(answer.outcome->value, Json(choice));
    const auto questions = dialogs.questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "确定删除此便签？\n删除的便签将进入回收站");
    EXPECT_EQ(questions[0].ok_label, "确定");
    EXPECT_EQ(questions[0].cancel_label, "取消");
    // The owner is the caller's window label, so the box sits on the window that asked.
    EXPECT_EQ(questions[0].owner, "main");
  }
}

TEST(DialogPlugin, MessageAnswersNullOnceClosed) {
  testing::FakeDialogs dialogs;
  // A null okButtonLabel is taken as absent, whereas a number or boolean label is refused in the
  // next test.
  const auto answer = run(dialogs, "message", Json{{"message", "成功恢复 3 条便签"}, {"okButtonLabel", nullptr}});
  ASSERT_EQ(answer.count, 1);
  EXPECT_TRUE(answer.outcome->ok);
  EXPECT_EQ(answer.outcome->value, nullptr);
  EXPECT_EQ(dialogs.messages(), std::vector<std::string>{"成功恢复 3 条便签"});
}

TEST(DialogPlugin, RefusesBadArgumentsAndUnknownOperationsWithoutShowingAnything) {
  const struct {
    const char* operation;
    Json args;
    const char* error;
  } cases[] = {
      {"confirm", Json::object(), "invalid args `message` for command `confirm`: command confirm missing required key message"},
      {"confirm", Json{{"message", 3}}, "invalid args `message` for command `confirm`: command confirm missing required key message"},
      {"confirm", Json{{"message", "q"}, {"okButtonLabel", 1}}, "invalid args `okButtonLabel` for command `confirm`: expected a string"},
      {"message", Json{{"message", "m"}, {"cancelButtonLabel", true}}, "invalid args `cancelButtonLabel` for command `message`: expected a string"},
      {"ask", Json{{"message", "q"}}, "Command plugin:dialog|ask not found"},
  };
  for (const auto& c : cases) {
    testing::FakeDialogs dialogs;
    const auto answer = run(dialogs, c.operation, c.args);
    ASSERT_EQ(answer.count, 1) << c.error;
    EXPECT_FALSE(answer.outcome->ok);
    EXPECT_EQ(answer.outcome->value, Json(c.error));
    // Refusals happen before any box or message is shown.
    EXPECT_TRUE(dialogs.questions().empty());
    EXPECT_TRUE(dialogs.messages().empty());
  }
}

}  // namespace
}  // namespace varu
