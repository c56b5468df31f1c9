/*
 * Writes and reads the one-line hand-over request: a verb, then an optional startup id.
 */
#include "host/app/hand_over.h"

#include <cstdlib>

namespace varu {

std::string hand_over_request(bool autostart) {
  std::string request = autostart ? "autostart" : "activate";
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id && *id) {
    std::string startup_id = id;
    // Line breaks are dropped so the id cannot split the request into more lines.
    std::erase_if(startup_id, [](char c) { return c == '\n' || c == '\r'; });
    request += " " + startup_id;
  }
  return request;
}

HandOver read_hand_over(std::string_view request) {
  // Splits at the first space; with none, the whole text is the verb and the id stays empty.
  const auto space = request.find(' ');
  HandOver out;
  out.verb = std::string(request.substr(0, space));
  if (space != std::string_view::npos) out.startup_id = std::string(request.substr(space + 1));
  return out;
}

}  // namespace varu
