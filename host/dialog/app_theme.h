#pragma once
// The toolkit's light or dark look for the whole application: the lists of
// drop-downs, dialogs and menus the toolkit draws.
#include <optional>

#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/ipc/operations.h"

namespace varu {

// Dark or light; nothing gives the choice back to the desktop's own setting.
// Light only turns the dark preference off: a desktop theme that is dark in
// itself stays dark. Call on the event-loop thread, after the toolkit is
// initialised.
void set_app_dark_theme(std::optional<bool> dark);

// "plugin:app|set_app_theme" with {theme: "dark" | "light" | null}; answers null.
void register_app_theme_operation(Operations& operations);

}  // namespace varu
