/*
 * Checks each posted message against the invoke key, then sends "plugin:" commands through the
 * grant table to the registered operations and every other command to the program's dispatcher.
 * Each rejection here answers the responder itself; otherwise the responder is handed on with the
 * call.
 */
#include "host/ipc/command_router.h"

#include <cstdint>

namespace varu {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

bool key_matches(const Json& message, const std::string& key) {
  const auto it = message.find("key");
  return it != message.end() && it->is_string() && it->get_ref<const std::string&>() == key;
}

// Bytes win over args: {bytes: [1, 300, "x"]} becomes the raw bytes 1, 0, 0, since anything that
// is not an integer in 0..255 reads as 0. Without bytes, the args value is passed on whatever its
// JSON type, and a missing one becomes an empty object.
InvocationBody body_of(const Json& message) {
  if (const auto bytes = message.find("bytes"); bytes != message.end() && bytes->is_array()) {
    RawBytes raw;
    raw.reserve(bytes->size());
    for (const auto& b : *bytes) {
      const auto v = b.is_number_integer() ? b.get<std::int64_t>() : 0;
      raw.push_back(static_cast<std::uint8_t>(v >= 0 && v <= 255 ? v : 0));
    }
    return raw;
  }
  const auto args = message.find("args");
  return args == message.end() ? Json::object() : *args;
}

}  // namespace

std::string CommandRouter::not_found(std::string_view command) { return command_not_found(command); }

void CommandRouter::route(const Json& message, const Caller& caller, Responder responder) const {
  if (!message.is_object() || !key_matches(message, key_)) {
    responder.reject("invalid invoke key");
    return;
  }
  const auto cmd_it = message.find("cmd");
  if (cmd_it == message.end() || !cmd_it->is_string()) {
    responder.reject("invalid command");
    return;
  }
  const std::string& command = cmd_it->get_ref<const std::string&>();

  if (command.starts_with(kPluginPrefix)) {
    // With no grant table at all, every plugin command is refused.
    if (!grants_ || grants_->matching(command, caller.webview_label, caller.window_label, caller.local_origin).empty()) {
      responder.reject("Command " + command + " not allowed by ACL");
      return;
    }
    const auto args = message.find("args");
    // Args that are not an object are replaced by an empty object before the handler reads them.
    const Json& arguments = (args != message.end() && args->is_object()) ? *args : Json::object();
    operations_.invoke(command, arguments, caller, std::move(responder));  // "not found" without a handler
    return;
  }

  Invocation invocation{command, body_of(message), std::move(responder), caller.window_label};
  // A missing dispatcher, or one that answers false, leaves the call to be rejected here as not
  // found.
  if (!dispatcher_ || !dispatcher_(std::move(invocation))) {
    invocation.responder.reject(not_found(command));
  }
}

}  // namespace varu
