#pragma once
// Scripts the window host runs in its pages, beside the start scripts of
// host/webview/start_script.h.
#include <string>

namespace varu {

// Once the page has laid its text out anew after its next resize, puts its
// caret where that text now has it.
std::string caret_restart_after_resize_script();

}  // namespace varu
