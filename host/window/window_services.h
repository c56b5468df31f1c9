#pragma once
// What every window of one host shares: where its notices and its page's
// messages go, its view settings and its cards' shadows.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "host/api/window_event.h"
#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/window/web_view_settings.h"
#include "host/window/window_compositing.h"

namespace varu {

struct WindowServices {
  // A page's message with the label of its window and whether its address is
  // of the local origin. Runs on the event-loop thread.
  using MessageHandler =
      std::function<void(const std::string& label, bool local_origin, const Json& message, Responder responder)>;
  using EventHandler = std::function<void(const WindowEvent&)>;
  using NotifyHandler = std::function<void(const std::string& label, const std::string& name, const Json& payload)>;

  std::chrono::milliseconds reveal_bound{3000};
  WebViewSettings settings;
  CardShadows shadows;
  MessageHandler on_message;
  std::vector<EventHandler> on_event;
  NotifyHandler on_notify;

  void emit(const WindowEvent& event) const {
    for (const auto& handler : on_event) handler(event);
  }
  void notify(const std::string& label, const std::string& name, const Json& payload) const {
    if (on_notify) on_notify(label, name, payload);
  }
};

}  // namespace varu
