#pragma once
// The native end of the page-to-host command channel: picks one of the
// fourteen native commands by name and has it answered.
#include "host/api/app_context.h"
#include "host/api/invocation.h"

namespace varu {

// Called by the command router on the event-loop thread. Answers the quick
// commands before returning, starts the others as tasks on app.tasks, and
// returns false, leaving the invocation unanswered, for an unknown name.
bool dispatch_command(AppContext& app, Invocation&& invocation);

}  // namespace varu
