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

// One call of a page function, shared by the script's answer and the timer;
// whichever comes first settles it. `answer` is the script's result, or null
// when it failed or ran out of time.
struct PageCall {
  std::string name;  // for the log
  GRef<GCancellable> cancellable;
  guint timer = 0;
  std::function<void(JSCValue* answer)> settled;

  void settle(const char* how, JSCValue* answer) {
    if (timer) g_source_remove(std::exchange(timer, 0));
    auto callback = std::exchange(settled, nullptr);
    if (!callback) return;
    log(LogLevel::Debug, kTarget, name + " " + how);
    callback(answer);
  }
};

using PageCallRef = std::shared_ptr<PageCall>;

void on_script_finished(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PageCallRef> call(static_cast<PageCallRef*>(data));
  GError* raw = nullptr;
  auto value = GRef<JSCValue>::adopt(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw));
  const GErrorPtr error(raw);
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;  // the timer settled it
  (*call)->settle(error ? "failed" : "settled", error ? nullptr : value.get());
}

gboolean on_bound_passed(gpointer data) {
  auto& call = *static_cast<PageCallRef*>(data);
  call->timer = 0;  // this source ends as it returns
  g_cancellable_cancel(call->cancellable.get());
  call->settle("ran out of time", nullptr);
  return G_SOURCE_REMOVE;
}

// Runs the one function of `script` (its $HOOK_NAME$ filled with `hook`) in
// the page and settles once, never blocking the loop.
void call_page_function(WebKitWebView* view, std::string_view script, const char* hook, std::string name,
                        std::chrono::milliseconds bound, std::function<void(JSCValue* answer)> settled) {
  auto call = std::make_shared<PageCall>();
  call->name = std::move(name);
  call->settled = std::move(settled);
  if (!view) return call->settle("skipped: no page", nullptr);
  call->cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  call->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(bound.count()), on_bound_passed, std::make_unique<PageCallRef>(call).release(),
      [](gpointer data) { std::unique_ptr<PageCallRef>(static_cast<PageCallRef*>(data)); });
  // A promise the function answers is awaited before the result comes back.
  const std::string body = function_call_body(fill_script(script, {{"HOOK_NAME", hook}}));
  webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()), nullptr,
                                                 nullptr, nullptr, call->cancellable.get(), on_script_finished,
                                                 std::make_unique<PageCallRef>(call).release());
}

}  // namespace

void call_before_close_hook(WebKitWebView* view, std::chrono::milliseconds bound, std::function<void()> settled) {
  call_page_function(view, page_scripts::before_close_hook, kBeforeCloseHook, "before-close hook", bound,
                     [settled = std::move(settled)](JSCValue*) { settled(); });
}

void take_unsaved_writes(WebKitWebView* view, std::chrono::milliseconds bound,
                         std::function<void(std::optional<Json>)> taken) {
  call_page_function(view, page_scripts::unsaved_writes, kUnsavedWritesHook, "unsaved writes", bound,
                     [taken = std::move(taken)](JSCValue* answer) {
                       if (!answer) return taken(std::nullopt);
                       if (jsc_value_is_null(answer) || jsc_value_is_undefined(answer)) return taken(Json(nullptr));
                       std::optional<Json> value;
                       if (jsc_value_is_string(answer)) {
                         GCharPtr text(jsc_value_to_string(answer));
                         std::string unreadable;
                         if (text) value = parse_page_json(text.get(), unreadable);
                       }
                       taken(std::move(value));
                     });
}

}  // namespace varu
