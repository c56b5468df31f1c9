/*
 * Turns page-script templates into runnable text. fill_script walks the text for $NAME$ marks and
 * puts each named value in as a JavaScript literal made by script_literal. function_call_body
 * wraps a one-function script so that its result is returned.
 */
#include "host/webview/script_template.h"

#include <algorithm>

namespace varu {
namespace {

bool is_mark_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// JSON is JavaScript but for the two line separators, which JSON leaves raw;
// "</" is escaped for a script that ever ends up inside HTML. Outside strings
// JSON holds none of them.
std::string script_literal(const Json& value) {
  const std::string json = dump_json(value);
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    // i += 2 skips the rest of the three-byte UTF-8 sequence.
    if (json.compare(i, 3, "\xE2\x80\xA8") == 0) {
      out += "\\u2028";
      i += 2;
    } else if (json.compare(i, 3, "\xE2\x80\xA9") == 0) {
      out += "\\u2029";
      i += 2;
    } else if (json.compare(i, 2, "</") == 0) {
      out += "<\\/";
      i += 1;
    } else {
      out += json[i];
    }
  }
  return out;
}

}  // namespace

std::string fill_script(std::string_view text, const ScriptValues& values) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('$', at);
    if (open == std::string_view::npos) break;
    std::size_t close = open + 1;
    while (close < text.size() && is_mark_char(text[close])) ++close;
    // This is not a mark: there are no mark characters, the text ended, or another character
    // follows them. The text is copied up to the stop and the walk resumes there, so "$$X$" copies
    // "$" and then reads "$X$" as a mark.
    if (close == open + 1 || close == text.size() || text[close] != '$') {
      out.append(text, at, close - at);
      at = close;
      continue;
    }
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const auto value = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    out.append(text, at, open - at);
    // An unknown name is copied whole, with both '$'; "f($N$)" with N = 3 gives "f(3)".
    if (value == values.end()) {
      out.append(text, open, close + 1 - open);
    } else {
      out += script_literal(value->second);
    }
    at = close + 1;
  }
  out.append(text, at);
  return out;
}

std::string function_call_body(std::string_view function_text) {
  // "function () {...}" becomes "return (function () {...})();".
  return "return (" + std::string(function_text) + ")();";
}

}  // namespace varu
