#pragma once
// A scripted environment and executable path for the autostart and shortcut backends.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "host/os/environment.h"
#include "host/os/executable_path.h"

namespace varu::testing {

struct FakeEnvironment {
  std::map<std::string, std::string> values;
  EnvironmentLookup lookup() const {
    return [this](const std::string& name) -> std::optional<std::string> {
      auto it = values.find(name);
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
  }
};

inline ExecutablePathSource fixed_executable(std::filesystem::path path) {
  return [path] { return ExecutablePathResult(path); };
}

}  // namespace varu::testing
