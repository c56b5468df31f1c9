/*
 * Gathers web-process-terminated emissions from all web views into one report per ending. Each
 * termination that was not asked for adds a weak reference to its view. The first one of a burst
 * records the reason and starts a short timer. When the timer fires, the views still alive go to
 * the callback together.
 */
#include "host/webview/web_process_watch.h"

namespace varu {
namespace {

// Time for every web view of the ended process to hear of it.
constexpr guint kSettleMs = 100;

}  // namespace

WebProcessWatch::WebProcessWatch(Ended ended) : ended_(std::move(ended)) {
  // One hook on the signal sees it for every web view, also those made later.
  gpointer type_class = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  signal_ = g_signal_lookup("web-process-terminated", WEBKIT_TYPE_WEB_VIEW);
  if (signal_) hook_ = g_signal_add_emission_hook(signal_, 0, on_terminated, this, nullptr);
  g_type_class_unref(type_class);
}

WebProcessWatch::~WebProcessWatch() {
  if (hook_) g_signal_remove_emission_hook(signal_, hook_);
  if (settle_timer_) g_source_remove(settle_timer_);
  forget_views();
}

void WebProcessWatch::forget_views() {
  for (GWeakRef* ref : views_) {
    g_weak_ref_clear(ref);
    delete ref;
  }
  views_.clear();
}

gboolean WebProcessWatch::on_terminated(GSignalInvocationHint*, guint count, const GValue* params, gpointer data) {
  auto* self = static_cast<WebProcessWatch*>(data);
  // params[0] is the view and params[1] the reason; returning TRUE keeps the hook installed.
  if (count < 2) return TRUE;
  const auto reason = static_cast<WebKitWebProcessTerminationReason>(g_value_get_enum(&params[1]));
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return TRUE;  // the program asked for it
  auto* ref = new GWeakRef;
  g_weak_ref_init(ref, g_value_get_object(&params[0]));
  self->views_.push_back(ref);
  // Three views of one process that end within 100 ms share one timer and one call, with the first
  // view's reason.
  if (!self->settle_timer_) {
    self->reason_ = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed";
    self->settle_timer_ = g_timeout_add(kSettleMs, on_settled, self);
  }
  return TRUE;  // stay hooked
}

gboolean WebProcessWatch::on_settled(gpointer data) {
  auto* self = static_cast<WebProcessWatch*>(data);
  self->settle_timer_ = 0;
  std::vector<WebKitWebView*> views;
  std::vector<GObject*> held;
  for (GWeakRef* ref : self->views_) {
    // A strong reference keeps each view alive through the callback; views already gone are left
    // out.
    if (GObject* view = G_OBJECT(g_weak_ref_get(ref))) {
      held.push_back(view);
      views.push_back(WEBKIT_WEB_VIEW(view));
    }
  }
  // The list is cleared before the callback, so an ending reported during it starts a new list.
  self->forget_views();
  if (self->ended_) self->ended_(self->reason_, views);
  for (GObject* view : held) g_object_unref(view);
  return G_SOURCE_REMOVE;
}

}  // namespace varu
