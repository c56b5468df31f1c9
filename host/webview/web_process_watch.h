#pragma once
// Notices a web process that ended without being asked to (it crashed, or
// the system ended it for its memory use) behind any web view. Web views
// that share one process all hear of its end at once; that is one ending.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace varu {

class WebProcessWatch {
 public:
  // `ended` runs on the event-loop thread once per ending, after every web
  // view of that process has heard of it, with the reason as text and the
  // web views that lost their process (those that still exist).
  using Ended = std::function<void(const std::string& reason, const std::vector<WebKitWebView*>& views)>;

  explicit WebProcessWatch(Ended ended);
  ~WebProcessWatch();
  WebProcessWatch(const WebProcessWatch&) = delete;
  WebProcessWatch& operator=(const WebProcessWatch&) = delete;

 private:
  static gboolean on_terminated(GSignalInvocationHint*, guint count, const GValue* params, gpointer self);
  static gboolean on_settled(gpointer self);
  void forget_views();

  Ended ended_;
  guint signal_ = 0;
  gulong hook_ = 0;
  guint settle_timer_ = 0;
  std::string reason_;
  std::vector<GWeakRef*> views_;
};

}  // namespace varu
