#include "host/os/environment.h"

#include <cstdlib>

namespace varu {

std::optional<std::string> process_environment(const std::string& name) {
  // Nothing in the process changes its environment after start-up, so the
  // read needs no lock.
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace varu
