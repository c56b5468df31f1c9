/*
 * Records every emit and emit_to, broadcast or targeted, into one list, and synchronously calls
 * the native listeners registered for that event name. With emit_fails set, the send is still
 * recorded, but no listener runs and false is returned.
 */
#pragma once
// An EventBus double that records what was sent and calls native listeners.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/api/event_bus.h"

namespace varu::testing {

class RecordingEventBus : public EventBus {
 public:
  struct Sent {
    std::string target;  // empty for a broadcast
    std::string name;
    Json payload;
  };

  bool emit_fails = false;

  bool emit(const std::string& name, const Json& payload) override { return send("", name, payload); }
  bool emit_to(const std::string& label, const std::string& name, const Json& payload) override {
    return send(label, name, payload);
  }
  void listen_native(const std::string& name, NativeListener listener) override {
    std::lock_guard lock(mutex_);
    listeners_[name].push_back(std::move(listener));
  }

  std::vector<Sent> sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  bool send(const std::string& target, const std::string& name, const Json& payload) {
    std::vector<NativeListener> listeners;
    {
      std::lock_guard lock(mutex_);
      sent_.push_back({target, name, payload});
      if (emit_fails) return false;
      // Listeners are copied under the lock and called outside it, so a listener may emit or
      // register again; one registered during delivery only sees later events.
      if (auto found = listeners_.find(name); found != listeners_.end()) listeners = found->second;
    }
    for (auto& listener : listeners) listener(name, payload);
    return true;
  }

  std::mutex mutex_;
  std::vector<Sent> sent_;
  std::map<std::string, std::vector<NativeListener>> listeners_;
};

}  // namespace varu::testing
