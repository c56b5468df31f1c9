#include "host/window/web_view_settings.h"

#include <cstdlib>

namespace varu {

WebViewSettings make_web_view_settings() {
  WebViewSettings out;
  out.plain = GRef<WebKitSettings>::adopt(webkit_settings_new());
  WebKitSettings* plain = out.plain.get();
  // Measured here: compositing off keeps each further window near 1 MiB.
  webkit_settings_set_hardware_acceleration_policy(plain, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(plain, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(plain, TRUE);
  if (std::getenv("VARU_CONSOLE_TO_STDOUT")) webkit_settings_set_enable_write_console_messages_to_stdout(plain, TRUE);
  // Without compositing, WebKit (2.50) blends each repainted part of a page
  // over the part it replaces, so wherever the page is transparent or
  // translucent every repaint leaves the last one behind (a shadow darkening,
  // a closed menu's strip, deleted text in a translucent card). Composited,
  // each frame is drawn whole. Only transparent windows on a composited
  // screen need it, and it costs memory: they alone get these settings.
  out.composited = GRef<WebKitSettings>::adopt(webkit_settings_new());
  WebKitSettings* composited = out.composited.get();
  webkit_settings_set_hardware_acceleration_policy(composited, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  webkit_settings_set_enable_developer_extras(composited, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(composited, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(
      composited, webkit_settings_get_enable_write_console_messages_to_stdout(plain));
  return out;
}

}  // namespace varu
