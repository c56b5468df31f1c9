#pragma once
// JSON as the host speaks it to pages.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "host/base/utf8_text.h"

namespace varu {

// Objects keep their members in insertion order (row objects follow the
// result's column order, answers keep the order they were built in).
using Json = nlohmann::ordered_json;

// Serialises without throwing on text that is not valid UTF-8 (bad bytes
// become U+FFFD), so a stray byte in a stored note can never bring the host down.
inline std::string dump_json(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// A message a page sent, as JSON text. Text that JavaScript can hold and
// strict JSON cannot (half of a surrogate pair) arrives with U+FFFD in its
// place; text that is no JSON at all answers nothing, with the parser's
// reason in `error`.
inline std::optional<Json> parse_page_json(std::string_view text, std::string& error) {
  try {
    return Json::parse(repair_page_json(text));
  } catch (const Json::exception& e) {
    error = e.what();
    return std::nullopt;
  }
}

}  // namespace varu
