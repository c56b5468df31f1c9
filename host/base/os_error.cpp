#include "host/base/os_error.h"

#include <string.h>

namespace varu {
namespace {

// strerror_r comes in a GNU form (answers the message) and an XSI form
// (fills the buffer, answers a status); these pick the message from either.
[[maybe_unused]] const char* message_of(const char* gnu_result, const char*) { return gnu_result; }
[[maybe_unused]] const char* message_of(int, const char* buffer) { return buffer; }

}  // namespace

std::string os_error_text(int code) {
  char buffer[256] = "Unknown error";
  const char* message = message_of(strerror_r(code, buffer, sizeof buffer), buffer);
  return std::string(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace varu
