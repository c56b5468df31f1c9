/*
 * Tests note_id_from_label and handle_window_event. The parser is expected to read a signed
 * decimal 64-bit id after an exact, case-sensitive "note-" prefix. On close requests the handler
 * keeps "main" by hiding it and defers the closing of any "note-" window; on destruction it
 * broadcasts note-window-closed with the parsed id. Each case builds a fresh FakeApp and checks
 * the prevent flag, the window requests and the sent events.
 */
#include "src/lib/window_events.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_app.h"

namespace varu {
namespace {

using testing::FakeApp;

TEST(NoteIdFromLabel, ReadsTheIdOfANoteWindowLabel) {
  // Accepted: one optional + or - sign, ASCII digits only, any number of leading zeros, and the
  // full int64 range. Values just past either end, empty digits, a second sign, spaces, hex,
  // non-ASCII digits, another case of the prefix, or a missing dash all give nullopt.
  const std::pair<const char*, std::optional<std::int64_t>> labels[] = {
      {"note-7", 7},
      {"note-007", 7},
      {"note-+7", 7},
      {"note--7", -7},
      {"note-0", 0},
      {"note--0", 0},
      {"note--9223372036854775808", INT64_MIN},
      {"note-9223372036854775807", INT64_MAX},
      {"note-0009223372036854775807", INT64_MAX},
      {"note-9223372036854775808", std::nullopt},
      {"note--9223372036854775809", std::nullopt},
      {"note-99999999999999999999999", std::nullopt},
      {"note-", std::nullopt},
      {"note-+", std::nullopt},
      {"note--", std::nullopt},
      {"note-+-7", std::nullopt},
      {"note--+7", std::nullopt},
      {"note-++7", std::nullopt},
      {"note-7a", std::nullopt},
      {"note- 7", std::nullopt},
      {"note-7 ", std::nullopt},
      {"note-0x1f", std::nullopt},
      {"note-\xd9\xa3", std::nullopt},  // an Arabic-Indic digit is not an ASCII digit
      {"Note-7", std::nullopt},
      {"NOTE-7", std::nullopt},
      {"note7", std::nullopt},
      {"notes-7", std::nullopt},
      {"main", std::nullopt},
      {"", std::nullopt},
  };
  // The label is streamed on failure, since the loop has no SCOPED_TRACE.
  for (const auto& [label, id] : labels) EXPECT_EQ(note_id_from_label(label), id) << label;
}

TEST(HandleWindowEvent, ThePanelIsHiddenInsteadOfClosed) {
  FakeApp app;
  app.windows.add_window("main");
  // The handler sets this flag to true when it stops the window from closing; it starts false so a
  // handler that leaves it alone is seen.
  bool prevent = false;
  // The event carries its kind, the window label and a pointer to the prevent flag.
  handle_window_event(app.context, {WindowEvent::Kind::CloseRequested, "main", &prevent});
  EXPECT_TRUE(prevent);
  EXPECT_EQ(app.windows.requests(), std::vector<std::string>{"hide main"});
  EXPECT_FALSE(app.windows.window("main")->visible);
  EXPECT_TRUE(app.events.sent().empty());
}

TEST(HandleWindowEvent, AFailedHideStillKeepsThePanel) {
  FakeApp app;
  // No window is added and every request fails, yet the close of "main" is still prevented: hiding
  // is attempted, but keeping the panel does not depend on it.
  app.windows.requests_fail = true;
  bool prevent = false;
  handle_window_event(app.context, {WindowEvent::Kind::CloseRequested, "main", &prevent});
  EXPECT_TRUE(prevent);
}

TEST(HandleWindowEvent, ANoteWindowClosesAfterItsPageHook) {
  // Any "note-" label, also one the broadcast would not read.
  for (const char* label : {"note-7", "note--5", "note-x"}) {
    FakeApp app;
    app.windows.add_window(label);
    bool prevent = false;
    handle_window_event(app.context, {WindowEvent::Kind::CloseRequested, label, &prevent});
    EXPECT_TRUE(prevent) << "the host closes it once the page has written";
    // The only request is one deferred close of that label, with 800ms as written in the request
    // text.
    EXPECT_EQ(app.windows.requests(), std::vector<std::string>{"close_after_page_hook 800ms " + std::string(label)});
    EXPECT_TRUE(app.events.sent().empty()) << "nothing is broadcast before the window is gone";
  }
}

TEST(HandleWindowEvent, OtherCloseRequestsAreLetThrough) {
  // Labels match exactly and case-sensitively, so "Main" and "main " with a trailing space are not
  // the panel.
  for (const char* label : {"Note-7", "Main", "main ", "other"}) {
    FakeApp app;
    bool prevent = false;
    handle_window_event(app.context, {WindowEvent::Kind::CloseRequested, label, &prevent});
    EXPECT_FALSE(prevent) << label;
    // log() being empty shows that nothing touched the windows at all, not only that no request
    // was made.
    EXPECT_TRUE(app.windows.log().empty()) << label;
    EXPECT_TRUE(app.events.sent().empty()) << label;
  }
}

TEST(HandleWindowEvent, ADestroyedNoteWindowIsBroadcastAsItsBareId) {
  // The broadcast id is the parsed number, so leading zeros drop and a minus sign stays.
  const std::pair<const char*, std::int64_t> labels[] = {
      {"note-42", 42}, {"note-007", 7}, {"note--5", -5}, {"note-9223372036854775807", INT64_MAX}};
  for (const auto& [label, id] : labels) {
    FakeApp app;
    // Destroyed events come with a null prevent pointer, so this path must not write the flag.
    handle_window_event(app.context, {WindowEvent::Kind::Destroyed, label, nullptr});
    auto sent = app.events.sent();
    ASSERT_EQ(sent.size(), 1u) << label;
    EXPECT_EQ(sent[0].target, "") << "a broadcast to every page";
    EXPECT_EQ(sent[0].name, "note-window-closed");
    // The payload must be a JSON integer, and its dump must be the bare decimal text, with no
    // quotes and no label prefix.
    EXPECT_TRUE(sent[0].payload.is_number_integer());
    EXPECT_EQ(dump_json(sent[0].payload), std::to_string(id));
  }
}

// The failed emit is recorded once, showing it was attempted once and not retried.
TEST(HandleWindowEvent, AFailedBroadcastIsIgnored) {
  FakeApp app;
  app.events.emit_fails = true;
  handle_window_event(app.context, {WindowEvent::Kind::Destroyed, "note-1", nullptr});
  EXPECT_EQ(app.events.sent().size(), 1u);
}

TEST(HandleWindowEvent, EverythingElsePassesWithoutEffect) {
  struct Case {
    WindowEvent::Kind kind;
    const char* label;
  };
  // Destroyed windows whose label does not parse as a note id, including an id one past INT64_MAX,
  // send nothing; Moved, Resized, Focused and Unfocused are ignored for every label.
  const Case cases[] = {
      {WindowEvent::Kind::Destroyed, "main"},          {WindowEvent::Kind::Destroyed, "note-7a"},
      {WindowEvent::Kind::Destroyed, "Note-7"},        {WindowEvent::Kind::Destroyed, "note-"},
      {WindowEvent::Kind::Destroyed, "note-9223372036854775808"},
      {WindowEvent::Kind::Moved, "main"},              {WindowEvent::Kind::Resized, "note-7"},
      {WindowEvent::Kind::Focused, "main"},            {WindowEvent::Kind::Unfocused, "note-7"},
  };
  for (const auto& c : cases) {
    FakeApp app;
    bool prevent = false;
    handle_window_event(app.context, {c.kind, c.label, &prevent});
    EXPECT_FALSE(prevent) << c.label;
    EXPECT_TRUE(app.windows.log().empty()) << c.label;
    EXPECT_TRUE(app.events.sent().empty()) << c.label;
  }
}

}  // namespace
}  // namespace varu
