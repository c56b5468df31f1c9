#pragma once
// The event bus over the pages: listeners are kept per page (by window
// label); a delivery evaluates one small dispatch call in the listening page.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/api/event_bus.h"
#include "host/base/responder.h"
#include "host/ipc/operations.h"

namespace varu {

class PageEventBus final : public EventBus {
 public:
  // Evaluates a script in the page of the window `label` (event-loop thread).
  using Evaluate = std::function<void(const std::string& label, const std::string& script)>;
  explicit PageEventBus(Evaluate evaluate) : evaluate_(std::move(evaluate)) {}

  bool emit(const std::string& name, const Json& payload) override;
  bool emit_to(const std::string& label, const std::string& name, const Json& payload) override;
  void listen_native(const std::string& name, NativeListener listener) override;

  // Page subscriptions; event-loop thread only. `target` is a window label,
  // or nothing for events from any sender.
  std::uint32_t listen(const std::string& page, const std::string& name, std::optional<std::string> target,
                       std::uint32_t handler);
  void unlisten(const std::string& page, std::uint32_t event_id);
  void forget_page(const std::string& page);

 private:
  friend void register_event_operations(Operations& operations, PageEventBus& events);
  struct PageListener {
    std::uint32_t id;
    std::string page;
    std::string name;
    std::optional<std::string> target;
    std::uint32_t handler;
  };
  void deliver(const std::optional<std::string>& to, const std::string& name, const Json& payload);

  Evaluate evaluate_;
  std::vector<PageListener> listeners_;
  std::multimap<std::string, NativeListener> native_;
  std::uint32_t next_id_ = 1;
};

// The "plugin:event|..." operations, for the caller's page: "listen" {event,
// handler, target?} -> event id; "unlisten" {event, eventId}; "emit" {event,
// payload?}; "emit_to" {event, target: window label, payload?}.
void register_event_operations(Operations& operations, PageEventBus& events);

}  // namespace varu
