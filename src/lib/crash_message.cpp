#include "src/lib/crash_message.h"

namespace varu {

std::string crash_message_text(const CrashMessage& given, const std::string& name, std::size_t endings) {
  if (!given.text.empty()) return given.text;
  return "The windows of " + name + " stopped unexpectedly " + std::to_string(endings) + " times within a minute, so " +
         name + " ends now. The saved notes are kept; start " + name + " again to go on.";
}

void set_crash_message_operation(CrashMessage& into, const Json& args, Responder responder) {
  const auto text = args.find("message");
  if (text == args.end() || !text->is_string()) {
    return responder.reject(
        "invalid args `message` for command `set_crash_message`: command set_crash_message missing required key message");
  }
  const auto label = args.find("okButtonLabel");
  if (label != args.end() && !label->is_null() && !label->is_string()) {
    return responder.reject("invalid args `okButtonLabel` for command `set_crash_message`: expected a string");
  }
  into.text = text->get<std::string>();
  into.ok_label = label != args.end() && label->is_string() ? label->get<std::string>() : std::string();
  responder.resolve(nullptr);
}

}  // namespace varu
