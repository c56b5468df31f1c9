/*
 * Builds a page script that, after the next resize only, restarts the caret one frame later.
 */
#include "host/window/page_scripts.h"

#include "host/webview/caret_blink.h"

namespace varu {

std::string caret_restart_after_resize_script() {
  return "window.addEventListener('resize', () => requestAnimationFrame(() => {\n" + caret_restart_script() +
         "\n}), { once: true });\n";
}

}  // namespace varu
