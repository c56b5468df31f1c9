// The tray's setup step, its click and menu handlers, and update_tray_menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/runtime/log_sink.h"
#include "src/lib/commands.h"
#include "src/lib/tray_setup.h"
#include "tests/fakes/fake_app.h"

namespace varu {
namespace {

using testing::AnswerBox;
using testing::FakeApp;
using testing::make_invocation;

// Flattens each menu item into "id=text", adding " (disabled)" when the item is not enabled, so a
// whole menu can be compared as one vector of strings with its item order kept.
std::vector<std::string> describe(const std::vector<TrayMenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.id + "=" + item.text + (item.enabled ? "" : " (disabled)"));
  return out;
}

// --- setup step ------------------------------------------------------------------

TEST(TraySetupStep, GivesTheIconTheStartMenu) {
  // A fresh FakeApp per test, so the tray's record of menus and tooltips starts empty and counts
  // only what the setup step does.
  FakeApp app;
  // A nullopt result means the step succeeded; it sets exactly one menu of three enabled items in
  // the order panel, new, quit, and sets no tooltip.
  EXPECT_EQ(tray_setup_step(app.context), std::nullopt);
  ASSERT_EQ(app.tray.menus().size(), 1u);
  EXPECT_EQ(describe(app.tray.menus()[0]),
            (std::vector<std::string>{"panel=打开管理面板", "new=新建便签", "quit=退出"}));
  EXPECT_TRUE(app.tray.tooltips().empty());
}

// The two failure kinds carry different messages: a missing icon names the id it looked for, while
// a failed step wraps the tray's own error text.
TEST(TraySetupStep, MissingTrayAndFailedMenuAreToldApart) {
  {
    FakeApp app;
    // A lookup that finds nothing gives TrayNotFound before any menu is attempted.
    app.context.tray_by_id = [](std::string_view) -> TrayIcon* { return nullptr; };
    auto failure = tray_setup_step(app.context);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, TraySetupFailure::Kind::TrayNotFound);
    EXPECT_EQ(failure->message(), "tray icon 'main' not found");
  }
  {
    FakeApp app;
    // Setting menu_failure makes the tray's menu call fail; the step reports StepFailed, with the
    // fixed prefix shown below and the tray's text at its end.
    app.tray.menu_failure = "menu cannot be set";
    auto failure = tray_setup_step(app.context);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, TraySetupFailure::Kind::StepFailed);
    EXPECT_EQ(failure->message(), "Failed to setup app: error encountered during setup hook: menu cannot be set");
  }
}

TEST(TraySetupStep, LooksUpTheIconMain) {
  FakeApp app;
  std::vector<std::string> asked;
  // Records every id the step asks for; the step makes exactly one lookup, and it is for "main".
  app.context.tray_by_id = [&](std::string_view id) -> TrayIcon* {
    asked.emplace_back(id);
    return &app.tray;
  };
  tray_setup_step(app.context);
  EXPECT_EQ(asked, (std::vector<std::string>{"main"}));
}

// --- handlers ----------------------------------------------------------------------

struct MenuCase {
  // Shown by SCOPED_TRACE, so a failing row of the table can be identified.
  const char* name;
  // The menu item id fired after setup; "settings" stands for an id the handler does not know.
  std::string item;
  bool main_exists;
  // Makes every window request report failure, to show the handler still makes all of its
  // requests.
  bool requests_fail;
  // Expected window requests, in the order they are made.
  std::vector<std::string> window_requests;
  // Expected sent events, each written as target, name, a space and the payload's dump.
  std::vector<std::string> events;
  // Expected exit statuses passed to the app's exit request.
  std::vector<int> exits;
};

TEST(TrayMenuHandler, ActsOnTheItemId) {
  // The three requests that showing the panel makes on "main", in this order; the click handler
  // below expects the same sequence.
  const std::vector<std::string> show_panel{"show main", "focus main", "unminimize main"};
  const MenuCase cases[] = {
      {"panel shows, focuses, unminimises", "panel", true, false, show_panel, {}, {}},
      {"panel asks all three even when each fails", "panel", true, true, show_panel, {}, {}},
      {"panel without main does nothing", "panel", false, false, {}, {}, {}},
      {"new broadcasts new-note", "new", true, false, {}, {"new-note null"}, {}},
      {"new without main does nothing", "new", false, false, {}, {}, {}},
      {"quit asks for exit status 0", "quit", true, false, {}, {}, {0}},
      {"unknown id does nothing", "settings", true, false, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApp app;
    // Without a "main" window, the panel and new items do nothing at all, neither requests nor
    // events.
    if (c.main_exists) app.windows.add_window("main", false);
    app.windows.requests_fail = c.requests_fail;
    // The menu and click handlers are attached by the setup step, so it has to succeed before any
    // item is fired.
    ASSERT_EQ(tray_setup_step(app.context), std::nullopt);
    app.tray.fire_menu_item(c.item);

    EXPECT_EQ(app.windows.requests(), c.window_requests);
    std::vector<std::string> events;
    // A broadcast has an empty target, so "new-note null" reads as an event named new-note with a
    // null payload, sent to every page.
    for (const auto& sent : app.events.sent()) events.push_back(sent.target + sent.name + " " + sent.payload.dump());
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(app.exit_requests, c.exits);
  }
}

// A failed emit is still recorded once by the app; the handler neither retries it nor fails, so
// the count stays at 1.
TEST(TrayMenuHandler, FailedBroadcastIsIgnored) {
  FakeApp app;
  app.windows.add_window("main");
  app.events.emit_fails = true;
  ASSERT_EQ(tray_setup_step(app.context), std::nullopt);
  app.tray.fire_menu_item("new");
  EXPECT_EQ(app.events.sent().size(), 1u);
}

// update_tray_menu_command sets a new menu, yet the handler attached during setup still serves its
// items, without a second setup.
TEST(TrayMenuHandler, ServesMenusSetLaterWithoutBeingAttachedAgain) {
  FakeApp app;
  app.windows.add_window("main");
  ASSERT_EQ(tray_setup_step(app.context), std::nullopt);
  AnswerBox box;
  auto invocation = make_invocation(
      "update_tray_menu", Json{{"panelText", "P"}, {"newText", "N"}, {"quitText", "Q"}, {"tooltip", "T"}}, box);
  update_tray_menu_command(app.context, invocation);
  app.tray.fire_menu_item("new");
  EXPECT_EQ(app.events.sent().size(), 1u);
}

// Only a Click with the Left button shows the panel, in both the Down and the Up state; double
// clicks, other buttons and Enter, Move or Leave do nothing.
TEST(TrayClickHandler, OnlyLeftClicksShowThePanelInEitherState) {
  using K = TrayEvent::Kind;
  using B = TrayEvent::Button;
  using S = TrayEvent::State;
  struct Case {
    TrayEvent event;
    bool shows;
  };
  const Case cases[] = {
      {{K::Click, B::Left, S::Down}, true},        {{K::Click, B::Left, S::Up}, true},
      {{K::Click, B::Right, S::Down}, false},      {{K::Click, B::Right, S::Up}, false},
      {{K::Click, B::Middle, S::Up}, false},       {{K::DoubleClick, B::Left, S::Down}, false},
      {{K::DoubleClick, B::Left, S::Up}, false},   {{K::Enter, B::Left, S::Up}, false},
      {{K::Move, B::Left, S::Up}, false},          {{K::Leave, B::Left, S::Up}, false},
  };
  for (const auto& c : cases) {
    // The enum values are printed as ints, so a failing case shows which kind, button and state it
    // was.
    SCOPED_TRACE(::testing::Message() << "kind " << int(c.event.kind) << " button " << int(c.event.button)
                                      << " state " << int(c.event.state));
    FakeApp app;
    app.windows.add_window("main", false);
    ASSERT_EQ(tray_setup_step(app.context), std::nullopt);
    app.tray.fire_event(c.event);
    EXPECT_EQ(app.windows.requests(), c.shows ? (std::vector<std::string>{"show main", "focus main", "unminimize main"})
                                              : std::vector<std::string>{});
  }
}

// One physical left click sends both a Down and an Up event, and each one shows the panel: 2 × 3
// requests give 6.
TEST(TrayClickHandler, OneLeftClickShowsThePanelTwice) {
  FakeApp app;
  app.windows.add_window("main", false);
  ASSERT_EQ(tray_setup_step(app.context), std::nullopt);
  app.tray.fire_event({TrayEvent::Kind::Click, TrayEvent::Button::Left, TrayEvent::State::Down});
  app.tray.fire_event({TrayEvent::Kind::Click, TrayEvent::Button::Left, TrayEvent::State::Up});
  EXPECT_EQ(app.windows.requests().size(), 6u);
  // The window was added with false as its second argument and ends visible after the show
  // request.
  EXPECT_TRUE(app.windows.window("main")->visible);
}

// The quit item when the exit request cannot be delivered: an error record,
// every window hidden, and the process ends with status 0 at once.
TEST(TrayMenuHandlerDeathTest, QuitWithoutAnEventLoopLogsAndExitsZero) {
  // In the threadsafe style the child runs the test binary again, so everything before EXPECT_EXIT
  // also runs again in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this body again from the top, so the folder cannot depend on the process.
  const auto folder = std::filesystem::path(::testing::TempDir()) / "varu-tray-quit-log";
  // Clears the log of an earlier run, so the search below can only match what this run wrote.
  std::filesystem::remove_all(folder);

  // Exit codes 3, 4 and 5 mark which step of the child went wrong, since only status 0 passes;
  // request_exit returning false makes the exit request fail; the empty pattern leaves stderr
  // unchecked.
  EXPECT_EXIT(
      {
        LogSink sink;
        LogSinkSettings settings;
        settings.folder = folder;
        settings.file_name = "test.log";
        settings.to_stdout = false;
        if (LogSink::open(sink, settings)) std::_Exit(3);
        set_global_log(&sink);
        FakeApp app;
        app.windows.add_window("main");
        app.context.request_exit = [](int) { return false; };
        if (tray_setup_step(app.context)) std::_Exit(4);
        app.tray.fire_menu_item("quit");
        std::_Exit(5);  // not reached: the handler ends the process
      },
      ::testing::ExitedWithCode(0), "");

  // The parent reads the file only after the child has ended, so the error record has to be in the
  // file before the handler ends the process.
  std::ifstream file(folder / "test.log");
  std::stringstream text;
  text << file.rdbuf();
  // On failure the whole log text is printed, to show what was written instead.
  EXPECT_NE(text.str().find("[varu::host::app][ERROR] failed to exit: "), std::string::npos) << text.str();
  std::filesystem::remove_all(folder);
}

// --- update_tray_menu ------------------------------------------------------------------

Outcome run_update(FakeApp& app, InvocationBody body) {
  AnswerBox box;
  auto invocation = make_invocation("update_tray_menu", std::move(body), box);
  update_tray_menu_command(app.context, invocation);
  EXPECT_EQ(box.count(), 1u) << "exactly one answer";
  auto outcome = box.wait();
  return outcome ? *outcome : Outcome{false, Json("no answer")};
}

// A successful update answers ok with a null value, sets exactly one menu and then exactly one
// tooltip, and passes empty texts through unchanged.
TEST(UpdateTrayMenu, RebuildsTheMenuThenSetsTheTooltip) {
  struct Case {
    const char* name;
    Json args;
    std::vector<std::string> menu;
    std::string tooltip;
  };
  const Case cases[] = {
      {"texts of a language",
       {{"panelText", "Open panel"}, {"newText", "New note"}, {"quitText", "Quit"}, {"tooltip", "Varu Notes"}},
       {"panel=Open panel", "new=New note", "quit=Quit"},
       "Varu Notes"},
      {"empty texts are used unchanged",
       {{"panelText", ""}, {"newText", ""}, {"quitText", ""}, {"tooltip", ""}},
       {"panel=", "new=", "quit="},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApp app;
    auto outcome = run_update(app, c.args);
    EXPECT_TRUE(outcome.ok) << outcome.value.dump();
    EXPECT_TRUE(outcome.value.is_null());
    ASSERT_EQ(app.tray.menus().size(), 1u);
    EXPECT_EQ(describe(app.tray.menus()[0]), c.menu);
    EXPECT_EQ(app.tray.tooltips(), (std::vector<std::string>{c.tooltip}));
  }
}

TEST(UpdateTrayMenu, RefusesBeforeChangingAnything) {
  const Json full = {{"panelText", "P"}, {"newText", "N"}, {"quitText", "Q"}, {"tooltip", "T"}};
  // Copies the full arguments and drops one key, for the missing-key case.
  auto without = [&](const char* key) {
    Json args = full;
    args.erase(key);
    return args;
  };
  struct Case {
    const char* name;
    InvocationBody body;
    bool tray_present;
    std::string error;
  };
  // Keys are checked in order before anything changes: panelText with 3 is told even though
  // tooltip is missing too, and a bytes payload is told against panelText, the first key; a
  // missing tray here answers plain "tray icon not found".
  const Case cases[] = {
      {"tooltip missing", without("tooltip"), true,
       "invalid args `tooltip` for command `update_tray_menu`: command update_tray_menu missing required key tooltip"},
      {"the first bad key is the one told",
       Json{{"panelText", 3}, {"newText", "N"}, {"quitText", "Q"}},
       true,
       "invalid args `panelText` for command `update_tray_menu`: invalid type: integer `3`, expected a string"},
      {"raw bytes", RawBytes{1, 2}, true,
       "invalid args `panelText` for command `update_tray_menu`: command update_tray_menu expected a value for key "
       "panelText but the IPC call used a bytes payload"},
      {"no tray main", full, false, "tray icon not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApp app;
    // The tray lookup finds nothing, while the arguments are complete.
    if (!c.tray_present) app.context.tray_by_id = [](std::string_view) -> TrayIcon* { return nullptr; };
    auto outcome = run_update(app, c.body);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.value, Json(c.error));
    // No menu and no tooltip are set in any refused case, so validation and the tray lookup both
    // come before the first change.
    EXPECT_TRUE(app.tray.menus().empty());
    EXPECT_TRUE(app.tray.tooltips().empty());
  }
}

// The menu is set before the tooltip: a failed menu stops the update before any tooltip, while a
// failed tooltip leaves the new menu in place; either way the answer is the failing step's own
// text.
TEST(UpdateTrayMenu, AFailedStepAnswersItsTextAndKeepsEarlierSteps) {
  const Json args = {{"panelText", "P"}, {"newText", "N"}, {"quitText", "Q"}, {"tooltip", "T"}};
  {
    FakeApp app;
    app.tray.menu_failure = "menu failed";
    auto outcome = run_update(app, args);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.value, Json("menu failed"));
    EXPECT_TRUE(app.tray.tooltips().empty()) << "no tooltip after a failed menu";
  }
  {
    FakeApp app;
    app.tray.tooltip_failure = "event loop has ended";
    auto outcome = run_update(app, args);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.value, Json("event loop has ended"));
    ASSERT_EQ(app.tray.menus().size(), 1u);
    EXPECT_EQ(describe(app.tray.menus()[0]), (std::vector<std::string>{"panel=P", "new=N", "quit=Q"}));
  }
}

}  // namespace
}  // namespace varu
