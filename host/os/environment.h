#pragma once
// Reading environment variables through a replaceable lookup.
#include <functional>
#include <optional>
#include <string>

namespace varu {

// The variable's bytes, or nothing when it is not set. An empty value is set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The lookup of this process's own environment.
std::optional<std::string> process_environment(const std::string& name);

}  // namespace varu
