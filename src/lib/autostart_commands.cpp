#include "src/lib/commands.h"

namespace varu {

void set_autostart_command(AppContext&, Invocation& invocation) {
  invocation.responder.reject("set_autostart is not available yet");
}
void is_autostart_enabled_command(AppContext&, Invocation& invocation) {
  invocation.responder.reject("is_autostart_enabled is not available yet");
}
void is_autostart_launch_command(AppContext&, Invocation& invocation) {
  invocation.responder.reject("is_autostart_launch is not available yet");
}
void create_desktop_shortcut_command(AppContext&, Invocation& invocation) {
  invocation.responder.reject("create_desktop_shortcut is not available yet");
}

}  // namespace varu
