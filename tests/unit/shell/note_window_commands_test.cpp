/*
 * Runs the note-window command bodies (create, update, hide, close and minimize to tray) against a
 * FakeApp whose window fake records each lookup and request. run() calls a body directly with an
 * invocation from make_invocation and reads back its single answer from an AnswerBox, so each test
 * checks both the Outcome and what was asked of app.windows. Refused arguments are checked by
 * their exact error text, always of the form "invalid args `key` for command `name`: ...". For
 * every command here a failed window request still answers ok with null.
 */
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "src/lib/commands.h"
#include "tests/fakes/fake_app.h"

namespace varu {
namespace {

using testing::AnswerBox;
using testing::FakeApp;
using testing::make_invocation;

using CommandBody = void (*)(AppContext&, Invocation&);

// Runs a body directly, as its task would, and answers what it answered.
Outcome run(FakeApp& app, CommandBody body, const char* name, InvocationBody args) {
  // The body answers into this box; counting its answers catches a body that answers twice or
  // never.
  AnswerBox box;
  auto invocation = make_invocation(name, std::move(args), box);
  body(app.context, invocation);
  EXPECT_EQ(box.count(), 1u) << name << " answers exactly once";
  // A zero wait is enough because the body ran on this thread and has already answered; an empty
  // box becomes a failed "no answer" outcome rather than a dereference of nothing.
  auto outcome = box.wait(std::chrono::milliseconds(0));
  return outcome ? *outcome : Outcome{false, "no answer"};
}

// Fractional and negative numbers (100.5, -20, 320.25) are there to show the geometry is passed
// through unrounded and unclamped.
Json request(std::int64_t id, bool is_top = false) {
  return Json{{"noteId", id}, {"x", 100.5}, {"y", -20}, {"w", 280}, {"h", 320.25}, {"bgColor", "#fff9c4"},
              {"isTop", is_top}};
}

TEST(CreateNoteWindow, BuildsTheNoteWindowWithItsFixedOptions) {
  FakeApp app;
  auto outcome = run(app, create_note_window_command, "create_note_window", request(42, true));
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, nullptr);

  // The label is "note-" followed by the id, and it is what later commands look the window up by.
  auto window = app.windows.window("note-42");
  ASSERT_TRUE(window);
  const WindowSpec& spec = window->spec;
  EXPECT_EQ(spec.label, "note-42");
  EXPECT_EQ(spec.url, "/note.html?id=42");
  EXPECT_EQ(spec.title, "便签");
  EXPECT_EQ(spec.width, 280);
  EXPECT_EQ(spec.height, 320.25);
  // The minimum size is fixed by the command at 180 by 120, whatever the request asks.
  EXPECT_EQ(spec.min_width, 180);
  EXPECT_EQ(spec.min_height, 120);
  EXPECT_EQ(spec.x, 100.5);
  EXPECT_EQ(spec.y, -20);
  // From here down the flags are set by the command; of them only always_on_top follows the
  // request, through isTop.
  EXPECT_FALSE(spec.center);
  EXPECT_TRUE(spec.resizable);
  EXPECT_FALSE(spec.decorations);
  EXPECT_FALSE(spec.shadow);
  EXPECT_TRUE(spec.transparent);
  EXPECT_TRUE(spec.always_on_top);
  EXPECT_TRUE(spec.skip_taskbar);
  EXPECT_TRUE(spec.visible);
  EXPECT_TRUE(spec.focus);
  EXPECT_FALSE(spec.zoom_hotkeys);
  // Exactly one request: a window that does not exist yet is built, with no focus request before
  // or after.
  EXPECT_EQ(app.windows.requests(), std::vector<std::string>{"build note-42"});
}

TEST(CreateNoteWindow, NamesWindowAndPageByTheDecimalId) {
  // The ids cover zero, negatives and both ends of int64, so the decimal text must be right across
  // the full range, e.g. INT64_MIN gives "note--9223372036854775808" and
  // "/note.html?id=-9223372036854775808".
  const std::pair<std::int64_t, const char*> ids[] = {
      {0, "0"}, {-5, "-5"}, {7, "7"}, {9223372036854775807, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"}};
  for (const auto& [id, text] : ids) {
    FakeApp app;
    EXPECT_TRUE(run(app, create_note_window_command, "create_note_window", request(id)).ok);
    auto window = app.windows.window(std::string("note-") + text);
    ASSERT_TRUE(window) << text;
    EXPECT_EQ(window->spec.url, std::string("/note.html?id=") + text);
    // request() defaults isTop to false, so none of these windows is on top.
    EXPECT_FALSE(window->spec.always_on_top);
  }
}

TEST(CreateNoteWindow, AnExistingWindowIsOnlyFocused) {
  FakeApp app;
  // The window exists but is hidden; create only asks for focus, builds nothing and does not make
  // it visible.
  app.windows.add_window("note-3", /*visible=*/false);
  auto outcome = run(app, create_note_window_command, "create_note_window", request(3, true));
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, nullptr);
  EXPECT_EQ(app.windows.requests(), std::vector<std::string>{"focus note-3"});
  EXPECT_FALSE(app.windows.window("note-3")->visible) << "a hidden window stays hidden";
}

TEST(CreateNoteWindow, AFailedFocusStillAnswersNull) {
  FakeApp app;
  app.windows.add_window("note-3");
  // requests_fail makes every window request fail; create still answers ok with null, so the page
  // never sees a focus failure.
  app.windows.requests_fail = true;
  auto outcome = run(app, create_note_window_command, "create_note_window", request(3));
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, nullptr);
}

TEST(CreateNoteWindow, AcceptsAnyBgColorButRequiresIt) {
  FakeApp app;
  auto args = request(1);
  // An empty colour is accepted: bgColor is only checked for being present, not for its form.
  args["bgColor"] = "";
  EXPECT_TRUE(run(app, create_note_window_command, "create_note_window", args).ok);

  args = request(2);
  args.erase("bgColor");
  auto refused = run(app, create_note_window_command, "create_note_window", args);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value,
            "invalid args `bgColor` for command `create_note_window`: command create_note_window missing required "
            "key bgColor");
  // A refused request builds nothing, so no window exists under the label it would have had.
  EXPECT_FALSE(app.windows.window("note-2"));
}

TEST(CreateNoteWindow, RefusedArgumentsTouchNoWindow) {
  struct Case {
    Json args;
    const char* error;
  };
  // Each case has one wrong or missing key. The fifth lacks both noteId and isTop but its error
  // names noteId, so noteId is checked first.
  const Case cases[] = {
      {Json{{"noteId", 7.5}, {"x", 1}, {"y", 1}, {"w", 1}, {"h", 1}, {"bgColor", ""}, {"isTop", false}},
       "invalid args `noteId` for command `create_note_window`: invalid type: floating point `7.5`, expected i64"},
      {Json{{"noteId", "7"}, {"x", 1}, {"y", 1}, {"w", 1}, {"h", 1}, {"bgColor", ""}, {"isTop", false}},
       "invalid args `noteId` for command `create_note_window`: invalid type: string \"7\", expected i64"},
      {Json{{"noteId", 7}, {"x", 1}, {"y", 1}, {"w", 1}, {"h", 1}, {"bgColor", ""}, {"isTop", 1}},
       "invalid args `isTop` for command `create_note_window`: invalid type: integer `1`, expected a boolean"},
      {Json{{"noteId", 7}, {"x", 1}, {"y", 1}, {"w", 1}, {"h", 1}, {"bgColor", ""}, {"isTop", nullptr}},
       "invalid args `isTop` for command `create_note_window`: invalid type: null, expected a boolean"},
      {Json{{"x", 1}, {"y", 1}, {"w", 1}, {"h", 1}, {"bgColor", ""}},
       "invalid args `noteId` for command `create_note_window`: command create_note_window missing required key "
       "noteId"},
      {Json{{"noteId", 7}, {"x", "1"}, {"y", 1}, {"w", 1}, {"h", 1}, {"bgColor", ""}, {"isTop", false}},
       "invalid args `x` for command `create_note_window`: invalid type: string \"1\", expected f64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    FakeApp app;
    auto outcome = run(app, create_note_window_command, "create_note_window", c.args);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.value, c.error);
    // log() is empty, so arguments are parsed before any window is even looked up.
    EXPECT_TRUE(app.windows.log().empty()) << "no window is looked up or built";
  }
}

TEST(CreateNoteWindow, TwoOverlappingCreatesBuildOneWindow) {
  FakeApp app;
  // The latch holds each thread in its exists check until both have looked, so both see no window;
  // only the build can then stop the second one.
  std::latch both_looked(2);
  app.windows.on_exists = [&](const std::string&) { both_looked.arrive_and_wait(); };

  Outcome first, second;
  std::thread a([&] { first = run(app, create_note_window_command, "create_note_window", request(8)); });
  std::thread b([&] { second = run(app, create_note_window_command, "create_note_window", request(8)); });
  a.join();
  b.join();

  EXPECT_EQ(app.windows.window_count(), 1u);
  // One thread builds and the other gets the duplicate-label error, so the build itself refuses an
  // existing label.
  EXPECT_NE(first.ok, second.ok) << "one builds, the other is refused";
  const Outcome& refused = first.ok ? second : first;
  EXPECT_EQ(refused.value, "a window with label `note-8` already exists");
}

TEST(UpdateNoteWindow, MovesResizesAndPinsInThatOrder) {
  FakeApp app;
  app.windows.add_window("note-5");
  Json args{{"noteId", 5}, {"x", 10}, {"y", 20.5}, {"w", 300}, {"h", 200}, {"isTop", true}};
  auto outcome = run(app, update_note_window_command, "update_note_window", args);
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, nullptr);
  // The three requests come in this order: position, then size, then on_top.
  EXPECT_EQ(app.windows.requests(),
            (std::vector<std::string>{"position 10,20.5 note-5", "size 300x200 note-5", "on_top true note-5"}));
}

TEST(UpdateNoteWindow, MakesEveryRequestEvenWhenEachFails) {
  FakeApp app;
  app.windows.add_window("note-5");
  app.windows.requests_fail = true;
  Json args{{"noteId", 5}, {"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}, {"isTop", false}};
  EXPECT_TRUE(run(app, update_note_window_command, "update_note_window", args).ok);
  // All three requests are still made when each fails; a failure does not stop the ones after it.
  EXPECT_EQ(app.windows.requests().size(), 3u);
}

TEST(UpdateNoteWindow, AMissingWindowAnswersNullAndCreatesNothing) {
  FakeApp app;
  // The extra bgColor key is accepted; with no note-5 window nothing is requested or built and the
  // answer is still null.
  Json args{{"noteId", 5}, {"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}, {"isTop", false}, {"bgColor", "#000000"}};
  auto outcome = run(app, update_note_window_command, "update_note_window", args);
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, nullptr);
  EXPECT_EQ(app.windows.window_count(), 0u);
  EXPECT_TRUE(app.windows.requests().empty());
}

TEST(UpdateNoteWindow, DoesNotNeedBgColorButRefusesAMissingIsTop) {
  FakeApp app;
  // Without bgColor the request is fine as far as that key goes; it is refused only because isTop
  // is missing.
  Json args{{"noteId", 5}, {"x", 1}, {"y", 2}, {"w", 3}, {"h", 4}};
  auto outcome = run(app, update_note_window_command, "update_note_window", args);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value,
            "invalid args `isTop` for command `update_note_window`: command update_note_window missing required key "
            "isTop");
}

TEST(HideAndCloseNoteWindow, RequestOnlyForAnExistingWindowAndAlwaysAnswerNull) {
  struct Case {
    CommandBody body;
    const char* name;
    const char* request;
  };
  // Hide and close share this behaviour and differ only in the request they make.
  const Case cases[] = {{hide_note_window_command, "hide_note_window", "hide note-4"},
                        {close_note_window_command, "close_note_window", "close note-4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApp app;
    app.windows.add_window("note-4", /*visible=*/false);
    auto outcome = run(app, c.body, c.name, Json{{"noteId", 4}});
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value, nullptr);
    EXPECT_EQ(app.windows.requests(), std::vector<std::string>{c.request});

    // no such window, and a request that fails: still null
    EXPECT_EQ(run(app, c.body, c.name, Json{{"noteId", 99}}).value, nullptr);
    app.windows.requests_fail = true;
    EXPECT_EQ(run(app, c.body, c.name, Json{{"noteId", 4}}).value, nullptr);
    // Two requests in all: one from the first run and one from the failing run; the note-99 run
    // added none.
    EXPECT_EQ(app.windows.requests().size(), 2u) << "nothing is requested of a window that is not there";
  }
}

TEST(HideAndCloseNoteWindow, RawBytesAreRefused) {
  FakeApp app;
  // Even a well-formed "{}" is refused when it arrives as a bytes payload, since the body needs
  // noteId as a value.
  auto outcome = run(app, hide_note_window_command, "hide_note_window", RawBytes{'{', '}'});
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value,
            "invalid args `noteId` for command `hide_note_window`: command hide_note_window expected a value for key "
            "noteId but the IPC call used a bytes payload");
}

TEST(MinimizeToTray, HidesThePanelWhateverTheBody) {
  // minimize_to_tray reads no arguments: an object, null, an array and raw bytes all behave alike.
  const InvocationBody bodies[] = {Json::object(), Json(nullptr), Json::array({1}), RawBytes{0xff}};
  for (const auto& body : bodies) {
    FakeApp app;
    app.windows.add_window("main");
    auto outcome = run(app, minimize_to_tray_command, "minimize_to_tray", body);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.value, nullptr);
    // The panel is the window labelled "main", and hiding it is the only request made.
    EXPECT_EQ(app.windows.requests(), std::vector<std::string>{"hide main"});
    EXPECT_FALSE(app.windows.window("main")->visible);
  }
}

TEST(MinimizeToTray, WithoutAPanelOrWithAFailedHideAnswersNull) {
  FakeApp app;
  // With no main window there is no request at all, and the answer is still ok with null.
  EXPECT_EQ(run(app, minimize_to_tray_command, "minimize_to_tray", Json::object()).value, nullptr);
  EXPECT_TRUE(app.windows.requests().empty());

  app.windows.add_window("main", /*visible=*/false);
  app.windows.requests_fail = true;
  auto outcome = run(app, minimize_to_tray_command, "minimize_to_tray", Json::object());
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, nullptr);
}

}  // namespace
}  // namespace varu
