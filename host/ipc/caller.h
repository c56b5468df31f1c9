#pragma once
// The page that invoked a command: its web view, its window, and whether it
// was loaded from the application's own origin.
#include <string>

namespace varu {

struct Caller {
  std::string webview_label;
  std::string window_label;
  bool local_origin = false;
};

}  // namespace varu
