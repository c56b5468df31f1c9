/*
 * Registers the "message" and "confirm" dialog operations. Both read the same arguments through
 * read_request and hand the request to Dialogs. The page's answer is given from the box's
 * callback.
 */
#include "host/dialog/dialog_operations.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace varu {
namespace {

// The box's text and button labels; a label left out or null keeps the
// toolkit's own. Nothing, with the error kept, when they cannot be read.
std::optional<MessageRequest> read_request(ArgumentReader& args, const Caller& caller) {
  const Json* text = args.find("message");
  if (!text || !text->is_string()) {
    args.fail_missing("message");
    return std::nullopt;
  }
  MessageRequest request;
  request.text = text->get<std::string>();
  // The box belongs to the window of the page that asked.
  request.owner = caller.window_label;
  // The same checks apply to both labels; each pair names the key and where its text goes.
  for (const auto& [key, label] : {std::pair{"okButtonLabel", &request.ok_label},
                                   std::pair{"cancelButtonLabel", &request.cancel_label}}) {
    const Json* given = args.find(key);
    if (!given || given->is_null()) continue;
    if (!given->is_string()) {
      // The first bad label ends reading; the reader keeps the error for the caller to reject
      // with.
      args.fail(key, "expected a string");
      return std::nullopt;
    }
    *label = given->get<std::string>();
  }
  return request;
}

}  // namespace

void register_dialog_operations(Operations& operations, Dialogs& dialogs) {
  operations.add("dialog", "message", [&dialogs](ArgumentReader& args, const Caller& caller, Responder responder) {
    const auto request = read_request(args, caller);
    if (!request) return responder.reject(args.error());
    // The Responder is move-only but the callback must be copyable, so it is shared. If Dialogs
    // drops the callback uncalled, the last copy goes and the Responder's destructor rejects the
    // invocation.
    auto pending = std::make_shared<Responder>(std::move(responder));
    dialogs.show_message(*request, [pending] { pending->resolve(nullptr); });
  });
  operations.add("dialog", "confirm", [&dialogs](ArgumentReader& args, const Caller& caller, Responder responder) {
    const auto request = read_request(args, caller);
    if (!request) return responder.reject(args.error());
    auto pending = std::make_shared<Responder>(std::move(responder));
    dialogs.ask(*request, [pending](bool ok) { pending->resolve(ok); });
  });
}

}  // namespace varu
