#pragma once
// Web views grouped by web process: the views of one group share one
// process, apart from the other groups'. The group named "" is the first
// window's: its later views are related to that first one. A named group's
// process is held by a hidden view of its own that loads nothing, made when
// the group is prepared or first used; it outlives the group's windows coming
// and going, so a window of the group never waits for its process to start.
#include <webkit2/webkit2.h>

#include <map>
#include <string>
#include <vector>

#include "host/base/glib_ptr.h"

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

  // The view a new view of `group` is to be related to; null for the first
  // view of the default group, which starts that group's process.
  WebKitWebView* related_view(const std::string& group);
  // Records a new view of `group`.
  void made(WebKitWebView* view, const std::string& group);
  // Starts the group's process now, ahead of its first window.
  void prepare(const std::string& group);
  // The first window's view while it lives.
  WebKitWebView* first_view() const { return first_; }
  // After a crash: the hidden views among `ended` load again, so that the
  // windows of their groups find the new process when they load.
  void restart(const std::vector<WebKitWebView*>& ended);

 private:
  WebKitWebView* holder(const std::string& group);

  WebKitWebContext* context_;
  WebKitSettings* settings_;
  bool automation_;
  WebKitWebView* first_ = nullptr;  // weak: its window owns it
  std::map<std::string, GRef<WebKitWebView>> holders_;
};

}  // namespace varu
