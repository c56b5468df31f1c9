#pragma once
// The work a page asks the host to wait for before it ends the page: the
// page sets `window.__VARU_BEFORE_CLOSE__` to a function that answers a
// promise (for example, writing the edits still waiting in its timers). A
// page may also set `window.__VARU_UNSAVED_WRITES__` to a function that
// answers, as a JSON value, what it holds that no write has stored yet, so
// that the host can keep it when the page ends before it could write it.
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>

#include "host/base/json.h"

namespace varu {

inline constexpr const char* kBeforeCloseHook = "__VARU_BEFORE_CLOSE__";
inline constexpr const char* kUnsavedWritesHook = "__VARU_UNSAVED_WRITES__";

// Calls the hook of the page in `view` and runs `settled` once on the
// event-loop thread: when the hook's promise settles (fulfilled or
// rejected), when the page has no hook or the call fails, or when `bound`
// has passed, whichever comes first. Never blocks: the loop keeps serving
// the page's own messages meanwhile. A null view settles at once.
void call_before_close_hook(WebKitWebView* view, std::chrono::milliseconds bound, std::function<void()> settled);

// Asks the page in `view` what it has not written yet and runs `taken` once
// on the event-loop thread with the answer: JSON null when the page holds
// nothing or has no such function; nothing when the call fails, the answer
// is no JSON, or `bound` passes first. A null view answers nothing at once.
void take_unsaved_writes(WebKitWebView* view, std::chrono::milliseconds bound,
                         std::function<void(std::optional<Json>)> taken);

}  // namespace varu
