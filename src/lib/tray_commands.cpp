#include "src/lib/commands.h"

namespace varu {

void update_tray_menu_command(AppContext&, Invocation& invocation) {
  invocation.responder.reject("update_tray_menu is not available yet");
}

}  // namespace varu
