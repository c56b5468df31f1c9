/*
 * Stores the crash message the panel sends and chooses the text to show. The panel's own text is
 * used when it gave one, and otherwise an English sentence is built from the program name and the
 * count of endings.
 */
#include "src/lib/crash_message.h"

namespace varu {

std::string crash_message_text(const CrashMessage& given, const std::string& name, std::size_t endings) {
  // Example: with name App and endings 3, the default begins "The windows of App stopped
  // unexpectedly 3 times within a minute, so App ends now."
  if (!given.text.empty()) return given.text;
  return "The windows of " + name + " stopped unexpectedly " + std::to_string(endings) + " times within a minute, so " +
         name + " ends now. The saved notes are kept; start " + name + " again to go on.";
}

void register_crash_message_operation(Operations& operations, CrashMessage& into) {
  operations.add("app", "set_crash_message", [&into](ArgumentReader& args, const Caller&, Responder responder) {
    const Json* text = args.find("message");
    const Json* label = args.find("okButtonLabel");
    if (!text || !text->is_string()) {
      args.fail_missing("message");
    } else if (label && !label->is_null() && !label->is_string()) {
      args.fail("okButtonLabel", "expected a string");
    }
    // Nothing is stored unless both checks pass, so a rejected call leaves the earlier text and
    // label in place.
    if (!args.ok()) return responder.reject(args.error());
    // An empty message string is accepted and brings back the English default.
    into.text = text->get<std::string>();
    into.ok_label = label && label->is_string() ? label->get<std::string>() : std::string();
    responder.resolve(nullptr);
  });
}

}  // namespace varu
