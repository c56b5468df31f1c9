#pragma once
// The "plugin:dialog|..." operations pages may invoke: the message box and
// the OK/Cancel question, both on the calling page's window.
#include <string_view>

#include "host/api/dialogs.h"
#include "host/ipc/command_router.h"

namespace varu {

// Runs on the event-loop thread. "message" answers null once the box is
// closed; "confirm" answers true for OK, false for Cancel or Escape.
void handle_dialog_operation(Dialogs& dialogs, std::string_view operation, const Json& args, const Caller& caller,
                             Responder responder);

}  // namespace varu
