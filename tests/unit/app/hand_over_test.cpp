/*
 * Tests the one-line hand-over request that a later start sends. hand_over_request builds it from
 * the autostart flag plus DESKTOP_STARTUP_ID, and read_hand_over splits it at the first space. The
 * last test chains both.
 */
#include "host/app/hand_over.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace varu {
namespace {

TEST(HandOverRequest, NamesTheVerbAndTheLaunchFeedbackId) {
  struct Case {
    bool autostart;
    std::optional<std::string> startup_id;  // DESKTOP_STARTUP_ID; unset when empty
    std::string request;
  };
  const Case cases[] = {
      {false, std::nullopt, "activate"},
      {true, std::nullopt, "autostart"},
      {false, "", "activate"},
      {false, "desk_TIME123", "activate desk_TIME123"},
      {true, "desk_TIME123", "autostart desk_TIME123"},
      {false, "two\nlines\r", "activate twolines"},  // the request is one line
  };
  // Each case sets or removes the variable first; an empty value gives a bare verb, as unset does.
  for (const auto& c : cases) {
    if (c.startup_id) {
      setenv("DESKTOP_STARTUP_ID", c.startup_id->c_str(), 1);
    } else {
      unsetenv("DESKTOP_STARTUP_ID");
    }
    EXPECT_EQ(hand_over_request(c.autostart), c.request);
  }
  // Cleared at the end so later tests in the process do not inherit the last case's value.
  unsetenv("DESKTOP_STARTUP_ID");
}

TEST(ReadHandOver, SplitsAtTheFirstSpace) {
  struct Case {
    std::string request, verb, startup_id;
  };
  const Case cases[] = {
      {"activate", "activate", ""},
      {"autostart", "autostart", ""},
      {"activate id_1", "activate", "id_1"},
      {"activate id with spaces", "activate", "id with spaces"},
      {"activate ", "activate", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const HandOver hand_over = read_hand_over(c.request);
    EXPECT_EQ(hand_over.verb, c.verb) << c.request;
    EXPECT_EQ(hand_over.startup_id, c.startup_id) << c.request;
  }
}

TEST(HandOver, TheRunningCopyReadsWhatALaterStartSent) {
  setenv("DESKTOP_STARTUP_ID", "launcher-42_TIME9", 1);
  const HandOver hand_over = read_hand_over(hand_over_request(true));
  unsetenv("DESKTOP_STARTUP_ID");
  EXPECT_EQ(hand_over.verb, "autostart");
  EXPECT_EQ(hand_over.startup_id, "launcher-42_TIME9");
}

}  // namespace
}  // namespace varu
