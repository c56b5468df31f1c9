#pragma once
// The "plugin:dialog|..." operations pages may invoke: the message box and
// the OK/Cancel question, both on the calling page's window.
#include <string_view>

#include "host/api/dialogs.h"
#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/ipc/caller.h"
#include "host/ipc/operations.h"

namespace varu {

// Run on the event-loop thread; both take {message, okButtonLabel?,
// cancelButtonLabel?}. "message" answers null once the box is closed;
// "confirm" answers true for OK, false for Cancel or Escape.
void register_dialog_operations(Operations& operations, Dialogs& dialogs);

}  // namespace varu
