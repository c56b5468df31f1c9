#pragma once
// JSON as the host speaks it to pages.
#include <nlohmann/json.hpp>
#include <string>

namespace varu {

// Objects keep their members in insertion order (row objects follow the
// result's column order, answers keep the order they were built in).
using Json = nlohmann::ordered_json;

// Serialises without throwing on text that is not valid UTF-8 (bad bytes
// become U+FFFD), so a stray byte in a stored note can never bring the host down.
inline std::string dump_json(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace varu
