#pragma once
// Reads the arguments of a native command's invocation or of a plugin
// operation, in order, stopping at the first that is missing or of the wrong
// type and keeping that error text.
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

// "invalid args `{key}` for command `{command}`: {reason}", the one wording
// pages see for an argument they got wrong.
std::string invalid_args(std::string_view command, std::string_view key, std::string_view reason);

// How the value found in place of the expected one is shown.
enum class ValueWording {
  decoder,  // as a Rust JSON decoder words it: the native commands and most operations
  display,  // JSON numbers, text quoted for display: the SQL bridge
};

class ArgumentReader {
 public:
  explicit ArgumentReader(const Invocation& invocation);
  // A plugin operation's arguments; `command` is the operation's name.
  ArgumentReader(std::string_view command, const Json& args, ValueWording wording = ValueWording::decoder);

  // Required members of one type.
  std::optional<std::int64_t> i64(std::string_view key);
  std::optional<double> f64(std::string_view key);
  std::optional<bool> boolean(std::string_view key);
  std::optional<std::string> string(std::string_view key);
  // A required member of any type; null (and the error kept) when missing.
  const Json* require(std::string_view key);
  // A member when present; never an error.
  const Json* find(std::string_view key) const;

  // Keeps `reason` as the error for `key` unless an earlier one is kept.
  void fail(std::string_view key, std::string_view reason);
  // Fails `key` with "command {command} missing required key {key}".
  void fail_missing(std::string_view key);
  // Fails `key` with "invalid type: {found}, expected {expected}".
  void fail_type(std::string_view key, const Json& found, std::string_view expected);
  // `value` in the words of this reader's wording ("integer `7`", "map", ...).
  std::string describe(const Json& value) const;

  const std::string& command() const { return command_; }
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::string command_;
  const Json* args_;  // null for a bytes payload
  ValueWording wording_;
  std::string error_;
};

}  // namespace varu
