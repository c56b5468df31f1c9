#pragma once
// Reads a command's arguments from its invocation, in order, stopping at the
// first that is missing or of the wrong type and keeping that error text.
//
//   ArgumentReader args(invocation);
//   auto id = args.i64("noteId");
//   auto color = args.string("bgColor");
//   if (!args.ok()) return invocation.responder.reject(args.error());
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/api/invocation.h"

namespace varu {

class ArgumentReader {
 public:
  explicit ArgumentReader(const Invocation& invocation) : invocation_(invocation) {}

  std::optional<std::int64_t> i64(std::string_view key);
  std::optional<double> f64(std::string_view key);
  std::optional<bool> boolean(std::string_view key);
  std::optional<std::string> string(std::string_view key);

  bool ok() const { return error_.empty(); }
  // "invalid args `{key}` for command `{command}`: {reason}"
  const std::string& error() const { return error_; }

 private:
  const Json* member(std::string_view key);
  void fail(std::string_view key, const std::string& reason);
  const Invocation& invocation_;
  std::string error_;
};

}  // namespace varu
