#pragma once
// The native hook that sees every window's events: keeps the panel from
// closing and tells the pages when a note window is gone.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/api/app_context.h"
#include "host/api/window_event.h"

namespace varu {

// The note id in a note window's label "note-<id>": an optional single sign,
// one or more ASCII digits (leading zeros allowed), within the i64 range.
std::optional<std::int64_t> note_id_from_label(std::string_view label);

// How long the host waits for a page to write what it still holds before it
// closes that page's note window.
inline constexpr std::chrono::milliseconds kPageFlushBound{800};

// Called on the event-loop thread for each event of each window: "main" is
// hidden instead of closed; a note window gives its page the chance to write
// its waiting edits, then closes; a destroyed note window is broadcast as
// "note-window-closed".
void handle_window_event(AppContext& app, const WindowEvent& event);

}  // namespace varu
