#pragma once
// The web view settings every window's view uses: one set for most, another
// for transparent pages on a composited screen.
#include <webkit2/webkit2.h>

#include "host/base/glib_ptr.h"

namespace varu {

struct WebViewSettings {
  GRef<WebKitSettings> plain;
  GRef<WebKitSettings> composited;  // transparent windows without a card, composited
};

WebViewSettings make_web_view_settings();

}  // namespace varu
