#pragma once
// The windows' entries by label, shared between the threads that ask for
// windows and the event-loop thread that makes and ends them.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace varu {

template <typename Entry>
class LabelRegistry {
 public:
  // Registers `entry` under `label`, or answers the failure text when the
  // label is taken.
  std::optional<std::string> add(const std::string& label, std::shared_ptr<Entry> entry) {
    std::lock_guard lock(mutex_);
    if (entries_.contains(label)) return "a window with label `" + label + "` already exists";
    entries_.emplace(label, std::move(entry));
    return std::nullopt;
  }

  std::shared_ptr<Entry> find(const std::string& label) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(label);
    return it == entries_.end() ? nullptr : it->second;
  }

  std::vector<std::string> labels() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [label, entry] : entries_) out.push_back(label);
    return out;
  }

  // Forgets `label` only while it still names `entry`: once a window has
  // ended, its label may already belong to a new one.
  void remove(const std::string& label, const Entry* entry) {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(label);
    if (it != entries_.end() && it->second.get() == entry) entries_.erase(it);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Entry>> entries_;
};

}  // namespace varu
