#pragma once
// One command a page invoked, as the router hands it on.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "host/base/json.h"
#include "host/base/responder.h"

namespace varu {

using RawBytes = std::vector<std::uint8_t>;
using InvocationBody = std::variant<Json, RawBytes>;

struct Invocation {
  std::string name;
  InvocationBody body;
  Responder responder;
  std::string window_label;
};

}  // namespace varu
