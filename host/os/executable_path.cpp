#include "host/os/executable_path.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/base/os_error.h"

namespace varu {

ExecutablePathResult executable_path() {
  // readlink does not say whether it cut the target short, so grow the
  // buffer until the answer fits with room to spare.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return os_error_text(errno);
    if (static_cast<std::size_t>(length) < buffer.size())
      return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace varu
