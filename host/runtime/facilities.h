#pragma once
// The facilities pages address by name ("sql", "log", "dialog"), initialised
// in the order they were registered once the host is built.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varu {

class Facilities {
 public:
  struct Facility {
    std::string name;
    // Answers a failure text, or nothing when the facility is ready.
    std::function<std::optional<std::string>()> initialise;
    // Runs when the application exits.
    std::function<void()> exit;
  };

  // A facility registered under a name already present replaces the earlier one.
  void add(Facility facility) {
    for (auto& f : list_) {
      if (f.name == facility.name) {
        f = std::move(facility);
        return;
      }
    }
    list_.push_back(std::move(facility));
  }

  // The first failure, naming its facility.
  std::optional<std::string> initialise_all() const {
    for (const auto& f : list_) {
      if (!f.initialise) continue;
      if (auto failure = f.initialise()) return "failed to initialise facility `" + f.name + "`: " + *failure;
    }
    return std::nullopt;
  }

  void exit_all() const {
    for (const auto& f : list_) {
      if (f.exit) f.exit();
    }
  }

 private:
  std::vector<Facility> list_;
};

}  // namespace varu
