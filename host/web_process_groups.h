#pragma once
// Web views grouped by web process: the views of one group share one
// process, apart from the other groups'. The group named "" is the first
// window's. A named group's process can be started ahead of the group's
// first window (see prepare); it is then held by a hidden view of its own
// that loads nothing, so it also outlives the group's windows coming and
// going.
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "glib_ptr.h"

namespace varu {

class WebProcessGroups {
 public:
  // `automation`: every view is made for a WebDriver session; a related view
  // takes that from the view it is related to, so the hidden views are made
  // for it too (the session lists them among its windows, at about:blank).
  WebProcessGroups(WebKitWebContext* context, WebKitSettings* settings, bool automation);
  ~WebProcessGroups();
  WebProcessGroups(const WebProcessGroups&) = delete;
  WebProcessGroups& operator=(const WebProcessGroups&) = delete;

  // The view a new view of `group` is to be related to; null when the group
  // has no process yet, so the new view starts one.
  WebKitWebView* related_view(const std::string& group);
  // Records a new view of `group`.
  void made(WebKitWebView* view, const std::string& group);
  // Starts the group's process now, ahead of its first window.
  void prepare(const std::string& group);
  // The first window's view while it lives.
  WebKitWebView* first_view();
  // After a crash: the hidden views among `ended` load again, so that the
  // windows of their groups find the new process when they load.
  void restart(const std::vector<WebKitWebView*>& ended);

 private:
  // A view of the group that still lives, or null.
  WebKitWebView* live_member(const std::string& group);

  struct WeakViews {
    std::vector<std::unique_ptr<GWeakRef>> refs;
    ~WeakViews();
  };
  WebKitWebContext* context_;
  WebKitSettings* settings_;
  bool automation_;
  std::map<std::string, WeakViews> members_;
  std::map<std::string, GRef<WebKitWebView>> holders_;
};

}  // namespace varu
