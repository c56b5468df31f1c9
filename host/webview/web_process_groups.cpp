/*
 * Gives each new web view the view it is to be related to, and with it a web process. For the
 * default group that is the first recorded view; for a named group it is a hidden holder view.
 * Holders are made on first need and reloaded after a crash.
 */
#include "host/webview/web_process_groups.h"

#include <algorithm>

namespace varu {
namespace {

constexpr const char* kHolderPage = "about:blank";

}  // namespace

WebProcessGroups::WebProcessGroups(WebKitWebContext* context, WebKitSettings* settings, bool automation)
    : context_(context), settings_(settings), automation_(automation) {}

WebProcessGroups::~WebProcessGroups() {
  // Unregisters the weak pointer so that a view which outlives this object does not write into it.
  if (first_) g_object_remove_weak_pointer(G_OBJECT(first_), reinterpret_cast<gpointer*>(&first_));
}

WebKitWebView* WebProcessGroups::related_view(const std::string& group) {
  return group.empty() ? first_ : holder(group);
}

void WebProcessGroups::made(WebKitWebView* view, const std::string& group) {
  // Only the first view of the default group is recorded; the weak pointer sets first_ back to
  // null when that view is finalized.
  if (!group.empty() || first_) return;
  first_ = view;
  g_object_add_weak_pointer(G_OBJECT(first_), reinterpret_cast<gpointer*>(&first_));
}

void WebProcessGroups::prepare(const std::string& group) {
  if (!group.empty()) holder(group);
}

WebKitWebView* WebProcessGroups::holder(const std::string& group) {
  // operator[] adds an empty entry for a new group, and the view made below is kept in it.
  auto& view = holders_[group];
  if (!view) {
    // ref_sink turns the new view's floating reference into the one the map holds.
    view = GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings_, "is-controlled-by-automation",
        automation_, nullptr))));
    webkit_web_view_load_uri(view.get(), kHolderPage);
  }
  return view.get();
}

void WebProcessGroups::restart(const std::vector<WebKitWebView*>& ended) {
  for (const auto& [group, holder] : holders_) {
    if (std::find(ended.begin(), ended.end(), holder.get()) != ended.end()) {
      webkit_web_view_load_uri(holder.get(), kHolderPage);
    }
  }
}

}  // namespace varu
