/*
 * Keeps page operations in a map keyed by their full "plugin:" name, and calls the handler for a
 * key with an argument reader over the call's args.
 */
#include "host/ipc/operations.h"

namespace varu {

std::string command_not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

// key("event", "listen") gives "plugin:event|listen".
std::string Operations::key(std::string_view plugin, std::string_view operation) {
  std::string text = "plugin:";
  text.append(plugin).append("|").append(operation);
  return text;
}

void Operations::add(std::string_view plugin, std::string_view operation, Handler handler, ValueWording wording) {
  // The entry keeps the bare operation name, so argument errors name "listen" rather than the full
  // key.
  handlers_.insert_or_assign(key(plugin, operation), Entry{std::string(operation), std::move(handler), wording});
}

std::vector<std::string> Operations::keys() const {
  std::vector<std::string> out;
  out.reserve(handlers_.size());
  for (const auto& [key, _] : handlers_) out.push_back(key);
  return out;
}

void Operations::invoke(std::string_view key, const Json& args, const Caller& caller, Responder responder) const {
  const auto found = handlers_.find(key);
  if (found == handlers_.end()) {
    responder.reject(command_not_found(key));
    return;
  }
  const Entry& entry = found->second;
  ArgumentReader reader(entry.operation, args, entry.wording);
  entry.handler(reader, caller, std::move(responder));
}

}  // namespace varu
