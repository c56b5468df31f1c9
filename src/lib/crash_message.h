#pragma once
// The message shown when the web processes ended too often for the pages to
// be loaded again. No page is left to show it then, so the panel hands the
// host its text in the chosen language beforehand, and again whenever the
// language changes; until it has, the message is in English.
#include <cstddef>
#include <string>

#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/ipc/operations.h"

namespace varu {

struct CrashMessage {
  std::string text;      // the panel's text; empty until it gave one
  std::string ok_label;  // its button's label; empty for the toolkit's own
};

// The text to show for `name` after `endings` endings within a minute.
std::string crash_message_text(const CrashMessage& given, const std::string& name, std::size_t endings);

// "plugin:app|set_crash_message" with {message: text, okButtonLabel?: text | null};
// keeps them in `into` and answers null.
void register_crash_message_operation(Operations& operations, CrashMessage& into);

}  // namespace varu
