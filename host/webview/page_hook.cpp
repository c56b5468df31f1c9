#include "host/webview/page_hook.h"

#include <memory>
#include <string>
#include <utility>

#include "host/base/glib_ptr.h"
#include "host/runtime/log_sink.h"
#include "host/webview/page_scripts.h"
#include "host/webview/script_template.h"

namespace varu {
namespace {

constexpr const char* kTarget = "varu::host::window";

// One call of a page's hook, shared by the script's answer and the timer;
// whichever comes first settles it.
struct HookCall {
  GRef<GCancellable> cancellable;
  guint timer = 0;
  std::function<void()> settled;

  void settle(const char* how) {
    if (timer) g_source_remove(std::exchange(timer, 0));
    auto callback = std::exchange(settled, nullptr);
    if (!callback) return;
    log(LogLevel::Debug, kTarget, std::string("before-close hook ") + how);
    callback();
  }
};

using HookCallRef = std::shared_ptr<HookCall>;

void on_script_finished(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<HookCallRef> call(static_cast<HookCallRef*>(data));
  GError* raw = nullptr;
  auto value = GRef<JSCValue>::adopt(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw));
  const GErrorPtr error(raw);
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the timer settled it
  (*call)->settle(error ? "failed" : "settled");
}

gboolean on_bound_passed(gpointer data) {
  auto& call = *static_cast<HookCallRef*>(data);
  call->timer = 0;  // this source ends as it returns
  g_cancellable_cancel(call->cancellable.get());
  call->settle("ran out of time");
  return G_SOURCE_REMOVE;
}

}  // namespace

void call_before_close_hook(WebKitWebView* view, std::chrono::milliseconds bound, std::function<void()> settled) {
  auto call = std::make_shared<HookCall>();
  call->settled = std::move(settled);
  if (!view) return call->settle("skipped: no page");
  call->cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  call->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(bound.count()), on_bound_passed, std::make_unique<HookCallRef>(call).release(),
      [](gpointer data) { std::unique_ptr<HookCallRef>(static_cast<HookCallRef*>(data)); });
  // The promise the hook answers is awaited before the result comes back.
  const std::string body =
      function_call_body(fill_script(page_scripts::before_close_hook, {{"HOOK_NAME", kBeforeCloseHook}}));
  webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()), nullptr,
                                                 nullptr, nullptr, call->cancellable.get(), on_script_finished,
                                                 std::make_unique<HookCallRef>(call).release());
}

}  // namespace varu
