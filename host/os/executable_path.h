#pragma once
// The full path of the running program's own executable file.
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

namespace varu {

// The path, or the failure text when it cannot be found.
using ExecutablePathResult = std::variant<std::filesystem::path, std::string>;

// Where a command takes the path from; tests give one of their own.
using ExecutablePathSource = std::function<ExecutablePathResult()>;

// Read afresh from /proc/self/exe on every call.
ExecutablePathResult executable_path();

}  // namespace varu
