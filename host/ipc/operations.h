#pragma once
// The table of page operations, "plugin:<plugin>|<operation>" -> handler.
// Each room adds its own (register_sql_operations, register_event_operations,
// ...); the command router calls them once the key's grant allowed the call.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/ipc/caller.h"
#include "host/ipc/read_argument.h"

namespace varu {

// "Command {command} not found": a name no one handles.
std::string command_not_found(std::string_view command);

class Operations {
 public:
  // Reads its arguments from `args` (named after the operation) and answers
  // through the responder, at once or later from any thread.
  using Handler = std::function<void(ArgumentReader& args, const Caller& caller, Responder responder)>;

  // "plugin:<plugin>|<operation>"
  static std::string key(std::string_view plugin, std::string_view operation);

  // Replaces any handler the key had.
  void add(std::string_view plugin, std::string_view operation, Handler handler,
           ValueWording wording = ValueWording::decoder);
  bool contains(std::string_view key) const { return handlers_.find(key) != handlers_.end(); }
  std::vector<std::string> keys() const;

  // Calls the key's handler; a key without one is answered "Command {key} not found".
  void invoke(std::string_view key, const Json& args, const Caller& caller, Responder responder) const;

 private:
  struct Entry {
    std::string operation;
    Handler handler;
    ValueWording wording;
  };
  std::map<std::string, Entry, std::less<>> handlers_;
};

}  // namespace varu
