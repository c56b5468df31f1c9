#pragma once
// Fills the values a page script takes from the host into its text.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/base/json.h"

namespace varu {

// A value's mark in a script: $NAME$, NAME in capitals, digits and '_'.
using ScriptValues = std::vector<std::pair<std::string_view, Json>>;

// Replaces every $NAME$ in `text` with its value as a JavaScript literal: the
// value's JSON, with U+2028, U+2029 and "</" escaped as well, so that any
// string stays one literal on one line. A mark without a value is left as it
// is.
std::string fill_script(std::string_view text, const ScriptValues& values);

// A script file that holds one function, as a body for
// webkit_web_view_call_async_javascript_function: the body calls it and
// answers what it answers (the call awaits a promise).
std::string function_call_body(std::string_view function_text);

}  // namespace varu
