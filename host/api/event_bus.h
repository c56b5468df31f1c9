#pragma once
// Named events with JSON payloads, broadcast to every listening page and to
// native listeners.
#include <functional>
#include <string>

#include "host/base/json.h"

namespace varu {

class EventBus {
 public:
  virtual ~EventBus() = default;
  // Every page listening for `name` (sender included) and every native listener.
  virtual bool emit(const std::string& name, const Json& payload) = 0;
  // Only listeners registered for the window `label`, and native listeners.
  virtual bool emit_to(const std::string& label, const std::string& name, const Json& payload) = 0;
  using NativeListener = std::function<void(const std::string& name, const Json& payload)>;
  virtual void listen_native(const std::string& name, NativeListener listener) = 0;
};

}  // namespace varu
