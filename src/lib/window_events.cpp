#include "src/lib/window_events.h"

#include <algorithm>
#include <charconv>

namespace varu {

std::optional<std::int64_t> note_id_from_label(std::string_view label) {
  constexpr std::string_view kPrefix = "note-";
  if (!label.starts_with(kPrefix)) return std::nullopt;
  std::string_view number = label.substr(kPrefix.size());
  const bool negative = number.starts_with('-');
  if (negative || number.starts_with('+')) number.remove_prefix(1);
  if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // from_chars reads the minus itself, so the i64 minimum is in range.
  if (negative) number = std::string_view(number.data() - 1, number.size() + 1);
  std::int64_t id = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), id);
  if (ec != std::errc{} || end != number.data() + number.size()) return std::nullopt;
  return id;
}

void handle_window_event(AppContext& app, const WindowEvent& event) {
  switch (event.kind) {
    case WindowEvent::Kind::CloseRequested:
      // The panel only hides, so the application keeps running in the tray.
      if (event.label == "main") {
        if (event.prevent_close) *event.prevent_close = true;
        app.windows->hide("main");
      } else if (event.label.starts_with("note-") && event.prevent_close) {
        // The window closes once its page has written its waiting edits (or
        // the bound has passed); a second request meanwhile changes nothing.
        *event.prevent_close = true;
        app.windows->close_after_page_hook(event.label, kPageFlushBound);
      }
      break;
    case WindowEvent::Kind::Destroyed:
      if (auto id = note_id_from_label(event.label)) app.events->emit("note-window-closed", Json(*id));
      break;
    default:
      break;
  }
}

}  // namespace varu
