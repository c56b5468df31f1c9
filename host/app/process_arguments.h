#pragma once
// The process's command-line arguments as the system holds them.
#include <string>
#include <string_view>
#include <vector>

namespace varu {

// The arguments in a /proc/<pid>/cmdline text: each ends with a NUL.
std::vector<std::string> split_command_line(std::string_view raw);

// The arguments, the program's own path first, read afresh each time.
std::vector<std::string> process_arguments();

}  // namespace varu
