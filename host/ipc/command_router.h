#pragma once
// Carries a page's invocation to a granted host operation or to the program's
// command dispatcher, and makes sure it is answered once.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "host/api/invocation.h"
#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/ipc/caller.h"
#include "host/ipc/grants.h"
#include "host/ipc/operations.h"

namespace varu {

class CommandRouter {
 public:
  // Answers true when it handled (and will answer) the invocation.
  using Dispatcher = std::function<bool(Invocation&&)>;

  CommandRouter(std::string invoke_key, const GrantTable* grants) : key_(std::move(invoke_key)), grants_(grants) {}

  void set_dispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }
  // The page operations; rooms add theirs here.
  Operations& operations() { return operations_; }
  const Operations& operations() const { return operations_; }

  // `message` is what the page posted: {cmd, key, args} or {cmd, key, bytes}.
  void route(const Json& message, const Caller& caller, Responder responder) const;

  static std::string not_found(std::string_view command);

 private:
  std::string key_;
  const GrantTable* grants_;
  Dispatcher dispatcher_;
  Operations operations_;
};

}  // namespace varu
