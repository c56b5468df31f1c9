#pragma once
// The display text of an operating-system error code.
#include <string>

namespace varu {

// The system's message for `code`, then " (os error <code>)",
// e.g. "No such file or directory (os error 2)".
std::string os_error_text(int code);

}  // namespace varu
