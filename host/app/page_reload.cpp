#include "host/app/page_reload.h"

#include <algorithm>
#include <utility>

#include "host/runtime/log_sink.h"

namespace varu {

void load_pages_again(GtkWindowHost& windows, PageEventBus& events, const std::string& reason,
                      const std::vector<WebKitWebView*>& ended) {
  // A load, not a reload: a web view that loads without a process is given
  // the process of the view it is related to, so the pages of each group
  // share one process again (a reload would start one for each). The views
  // the others are related to go first: the first window's, and the hidden
  // views holding the groups' processes.
  std::vector<std::pair<std::string, WebKitWebView*>> pages;
  for (const auto& label : windows.labels()) {
    WebKitWebView* view = windows.web_view(label);
    if (!view || std::find(ended.begin(), ended.end(), view) == ended.end()) continue;
    pages.emplace_back(label, view);
  }
  std::stable_partition(pages.begin(), pages.end(),
                        [&windows](const auto& page) { return page.second == windows.first_web_view(); });
  log(LogLevel::Warn, "varu::host::webview",
      "the web process " + reason + "; loading " + std::to_string(pages.size()) + " pages again");
  windows.restart_process_groups(ended);
  for (const auto& [label, view] : pages) {
    // The view has let go of its address with its process; its history keeps it.
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
    const char* uri = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
    if (!uri || !*uri) continue;
    events.forget_page(label);
    webkit_web_view_load_uri(view, std::string(uri).c_str());
  }
}

}  // namespace varu
