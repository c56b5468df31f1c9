#pragma once
// Making a window and its web view as a WindowSpec asks, neither shown yet.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "host/api/window_host.h"
#include "host/base/glib_ptr.h"

namespace varu {

GtkWidget* make_window(const WindowSpec& spec);

// The content of a window's page: the start scripts of the local origin's
// pages (the message channel, alerts).
GRef<WebKitUserContentManager> make_page_content(const std::string& invoke_key, const std::string& label);

struct WebViewOrigin {
  // The view to share a web process with; without one, the view is the
  // first of `context`.
  WebKitWebView* related = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitSettings* settings = nullptr;
  bool automation = false;
};

// Floating, as a new widget is: its window's container takes it.
WebKitWebView* make_web_view(WebKitUserContentManager* content, const WebViewOrigin& origin);

}  // namespace varu
