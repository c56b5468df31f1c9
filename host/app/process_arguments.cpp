/*
 * Reads /proc/self/cmdline and splits it at NUL bytes into the process's arguments.
 */
#include "host/app/process_arguments.h"

#include <fstream>
#include <iterator>

namespace varu {

std::vector<std::string> split_command_line(std::string_view raw) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Each argument ends with a NUL, so bytes after the last NUL are dropped and empty input gives
    // no arguments; "a\0b\0" gives {"a", "b"}.
    if (raw[i] == '\0') {
      out.emplace_back(raw.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return split_command_line(raw);
}

}  // namespace varu
