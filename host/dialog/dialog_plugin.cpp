/*
 * Handles one "plugin:dialog" operation from its name and JSON arguments. It checks the message
 * and optional labels, builds a MessageRequest for the caller's window, and passes it to Dialogs
 * with a callback that answers the page.
 */
#include "host/dialog/dialog_plugin.h"

#include <memory>
#include <optional>
#include <string>

namespace varu {
namespace {

// An optional text argument; a value that is not a text is refused.
bool read_label(const Json& args, const char* key, std::string_view operation, std::string& out, std::string& error) {
  const auto it = args.find(key);
  // An absent or null value leaves `out` as it was and is accepted.
  if (it == args.end() || it->is_null()) return true;
  if (it->is_string()) {
    out = it->get<std::string>();
    return true;
  }
  // For example: invalid args `okButtonLabel` for command `confirm`: expected a string.
  error = "invalid args `" + std::string(key) + "` for command `" + std::string(operation) + "`: expected a string";
  return false;
}

}  // namespace

void handle_dialog_operation(Dialogs& dialogs, std::string_view operation, const Json& args, const Caller& caller,
                             Responder responder) {
  if (operation != "message" && operation != "confirm") {
    // Any other name is answered as an unknown command under its full "plugin:dialog|..." name.
    return responder.reject(CommandRouter::not_found("plugin:dialog|" + std::string(operation)));
  }
  const std::string name(operation);
  const auto text = args.find("message");
  if (text == args.end() || !text->is_string()) {
    return responder.reject("invalid args `message` for command `" + name + "`: command " + name +
                            " missing required key message");
  }
  MessageRequest request;
  request.text = text->get<std::string>();
  request.owner = caller.window_label;
  std::string error;
  // The || stops at the first bad label, so its error is the one the page receives.
  if (!read_label(args, "okButtonLabel", operation, request.ok_label, error) ||
      !read_label(args, "cancelButtonLabel", operation, request.cancel_label, error)) {
    return responder.reject(error);
  }

  // The callback must be copyable and the Responder is not, so the callback shares it. A callback
  // dropped uncalled still leads to an answer through the Responder's destructor.
  auto pending = std::make_shared<Responder>(std::move(responder));
  if (operation == "message") {
    dialogs.show_message(request, [pending] { pending->resolve(nullptr); });
  } else {
    dialogs.ask(request, [pending](bool ok) { pending->resolve(ok); });
  }
}

}  // namespace varu
