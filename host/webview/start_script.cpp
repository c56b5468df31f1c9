/*
 * Fills the embedded start scripts with the host's values: the invoke key, the window label and
 * the channel names, and for compositing the two flags and the class, property, attribute and
 * channel names the page script uses. Each value goes in as a JSON literal, so strings arrive
 * quoted.
 */
#include "host/webview/start_script.h"

#include "host/webview/page_scripts.h"
#include "host/webview/script_template.h"

namespace varu {

std::string ipc_start_script(const std::string& invoke_key, const std::string& window_label) {
  return fill_script(page_scripts::ipc_start, {{"INVOKE_KEY", invoke_key},
                                               {"WINDOW_LABEL", window_label},
                                               {"MESSAGE_CHANNEL", kMessageChannel}});
}

// The alert script takes no values, so its embedded text is returned as it is.
std::string alert_start_script() { return std::string(page_scripts::alert_start); }

std::string tooltip_watch_script() {
  return fill_script(page_scripts::tooltip_watch, {{"TOOLTIP_CHANNEL", kTooltipChannel}});
}

std::string compositing_script(bool composited, bool framed) {
  return fill_script(page_scripts::compositing, {{"COMPOSITED", composited},
                                                 {"FRAMED", composited && framed},
                                                 {"CARD_GROUND_CLASS", kCardGroundClass},
                                                 {"CARD_GROUND_PROPERTY", kCardGroundProperty},
                                                 {"CARD_CHANNEL", kCardChannel},
                                                 {"OPAQUE_ATTRIBUTE", kOpaqueAttribute},
                                                 {"OPAQUE_CHANNEL", kOpaqueChannel},
                                                 {"NO_COMPOSITOR_CLASS", kNoCompositorClass},
                                                 {"FRAMED_CARD_CLASS", kFramedCardClass}});
}

}  // namespace varu
