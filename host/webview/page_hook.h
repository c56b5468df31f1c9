#pragma once
// The work a page asks the host to wait for before it ends the page: the
// page sets `window.__VARU_BEFORE_CLOSE__` to a function that answers a
// promise (for example, writing the edits still waiting in its timers).
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

namespace varu {

inline constexpr const char* kBeforeCloseHook = "__VARU_BEFORE_CLOSE__";

// Calls the hook of the page in `view` and runs `settled` once on the
// event-loop thread: when the hook's promise settles (fulfilled or
// rejected), when the page has no hook or the call fails, or when `bound`
// has passed, whichever comes first. Never blocks: the loop keeps serving
// the page's own messages meanwhile. A null view settles at once.
void call_before_close_hook(WebKitWebView* view, std::chrono::milliseconds bound, std::function<void()> settled);

}  // namespace varu
