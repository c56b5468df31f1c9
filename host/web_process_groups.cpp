/*
 * Tracks which web views share a process, by group name: weak references to each view recorded by
 * made, plus one strongly held hidden view for each prepared group. related_view returns that
 * hidden view if the group has one, else the oldest recorded view still alive, pruning dead
 * references on the way. Each new view must be recorded with made so that later views of its group
 * find it.
 */
#include "web_process_groups.h"

#include <algorithm>

namespace varu {
namespace {

constexpr const char* kHolderPage = "about:blank";

}  // namespace

WebProcessGroups::WeakViews::~WeakViews() {
  // Each reference was initialised in made, and clearing it detaches it from its view before the
  // unique_ptr frees it.
  for (auto& ref : refs) g_weak_ref_clear(ref.get());
}

WebProcessGroups::WebProcessGroups(WebKitWebContext* context, WebKitSettings* settings, bool automation)
    : context_(context), settings_(settings), automation_(automation) {}

WebProcessGroups::~WebProcessGroups() = default;

WebKitWebView* WebProcessGroups::live_member(const std::string& group) {
  const auto it = members_.find(group);
  if (it == members_.end()) return nullptr;
  auto& refs = it->second.refs;
  // Views that are gone are dropped on the way.
  while (!refs.empty()) {
    if (GObject* view = G_OBJECT(g_weak_ref_get(refs.front().get()))) {
      g_object_unref(view);  // the window holds it; the pointer is used at once
      return WEBKIT_WEB_VIEW(view);
    }
    g_weak_ref_clear(refs.front().get());
    refs.erase(refs.begin());
  }
  return nullptr;
}

WebKitWebView* WebProcessGroups::related_view(const std::string& group) {
  if (const auto it = holders_.find(group); it != holders_.end()) return it->second.get();
  return live_member(group);
}

void WebProcessGroups::made(WebKitWebView* view, const std::string& group) {
  auto ref = std::make_unique<GWeakRef>();
  g_weak_ref_init(ref.get(), view);
  members_[group].refs.push_back(std::move(ref));
}

void WebProcessGroups::prepare(const std::string& group) {
  // The unnamed group never gets a hidden view, and a repeated call for the same group makes no
  // second one.
  if (group.empty() || holders_.count(group)) return;
  auto view = GRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings_, "is-controlled-by-automation", automation_,
      nullptr))));
  webkit_web_view_load_uri(view.get(), kHolderPage);
  holders_.emplace(group, std::move(view));
}

WebKitWebView* WebProcessGroups::first_view() { return live_member(""); }

void WebProcessGroups::restart(const std::vector<WebKitWebView*>& ended) {
  for (const auto& [group, holder] : holders_) {
    if (std::find(ended.begin(), ended.end(), holder.get()) != ended.end()) {
      webkit_web_view_load_uri(holder.get(), kHolderPage);
    }
  }
}

}  // namespace varu
