#pragma once
// The one-line request a later start hands to the copy already running:
// "activate" or "autostart", then its launch feedback id, if any, after a
// space.
#include <string>
#include <string_view>

namespace varu {

struct HandOver {
  std::string verb;        // "activate" brings the main window to the front
  std::string startup_id;  // the later start's launch feedback id; may be empty
};

// The request of this start: "autostart" when started by the session's
// autostart, otherwise "activate", with DESKTOP_STARTUP_ID when set.
std::string hand_over_request(bool autostart);

HandOver read_hand_over(std::string_view request);

}  // namespace varu
