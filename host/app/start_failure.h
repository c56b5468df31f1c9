#pragma once
// A start-up failure: its line on standard error and, where a display can
// be opened, the same text in a message a user who started the program from
// a menu sees; the process ends with status 101 once it is answered.
#include <functional>
#include <string>

namespace varu {

inline constexpr int kStartFailureStatus = 101;

struct StartFailureDisplay {
  std::string title;
  // False when GTK could not open a display: only the line is written.
  bool display = true;
  // Takes what the half-built program put on screen away before the message.
  std::function<void()> clear_screen;
};

[[noreturn]] void fail_start(const StartFailureDisplay& display, const std::string& message);

}  // namespace varu
