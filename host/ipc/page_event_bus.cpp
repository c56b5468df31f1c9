#include "host/ipc/page_event_bus.h"

#include <algorithm>

#include "host/base/responder.h"
#include "host/runtime/main_loop.h"

namespace varu {

bool PageEventBus::emit(const std::string& name, const Json& payload) {
  return post_to_main([this, name, payload] { deliver(std::nullopt, name, payload); });
}

bool PageEventBus::emit_to(const std::string& label, const std::string& name, const Json& payload) {
  return post_to_main([this, label, name, payload] { deliver(label, name, payload); });
}

void PageEventBus::listen_native(const std::string& name, NativeListener listener) {
  native_.emplace(name, std::move(listener));
}

std::uint32_t PageEventBus::listen(const std::string& page, const std::string& name,
                                   std::optional<std::string> target, std::uint32_t handler) {
  const auto id = next_id_++;
  listeners_.push_back({id, page, name, std::move(target), handler});
  return id;
}

void PageEventBus::unlisten(const std::string& page, std::uint32_t event_id) {
  std::erase_if(listeners_, [&](const PageListener& l) { return l.id == event_id && l.page == page; });
}

void PageEventBus::forget_page(const std::string& page) {
  std::erase_if(listeners_, [&](const PageListener& l) { return l.page == page; });
}

void PageEventBus::deliver(const std::optional<std::string>& to, const std::string& name, const Json& payload) {
  // Collect first: a page may subscribe or unsubscribe while we deliver.
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const auto& l : listeners_) {
    if (l.name != name) continue;
    // A broadcast reaches every listener; an event for one window reaches the
    // listeners that asked for that window and the page of that window.
    if (to && !(l.target == *to || (!l.target && l.page == *to))) continue;
    Json event = Json::object();
    event["event"] = name;
    event["id"] = l.id;
    event["payload"] = payload;
    scripts.emplace_back(l.page, "window.__VARU_IPC__&&window.__VARU_IPC__.deliver(" + std::to_string(l.handler) +
                                     "," + dump_json(event) + ")");
  }
  for (const auto& [page, script] : scripts) evaluate_(page, script);
  const auto [first, last] = native_.equal_range(name);
  for (auto it = first; it != last; ++it) it->second(name, payload);
}

void PageEventBus::handle(std::string_view operation, const Json& args, const std::string& page, Responder responder) {
  const auto text = [&](const char* key) -> std::optional<std::string> {
    const auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const auto event = text("event");
  if (!event || event->empty()) return responder.reject("invalid args `event` for command `" + std::string(operation) + "`: expected a non-empty string");
  const Json payload = args.contains("payload") ? args["payload"] : Json();

  if (operation == "listen") {
    const auto handler = args.find("handler");
    if (handler == args.end() || !handler->is_number_unsigned()) {
      return responder.reject("invalid args `handler` for command `listen`: expected a callback id");
    }
    std::optional<std::string> target;
    if (const auto t = args.find("target"); t != args.end() && t->is_object() && t->value("kind", "") == "Window") {
      target = t->value("label", "");
    }
    return responder.resolve(listen(page, *event, std::move(target), handler->get<std::uint32_t>()));
  }
  if (operation == "unlisten") {
    const auto id = args.find("eventId");
    if (id == args.end() || !id->is_number_unsigned()) {
      return responder.reject("invalid args `eventId` for command `unlisten`: expected an event id");
    }
    unlisten(page, id->get<std::uint32_t>());
    return responder.resolve(nullptr);
  }
  if (operation == "emit") {
    deliver(std::nullopt, *event, payload);
    return responder.resolve(nullptr);
  }
  if (operation == "emit_to") {
    const auto target = text("target");
    if (!target) return responder.reject("invalid args `target` for command `emit_to`: expected a window label");
    deliver(*target, *event, payload);
    return responder.resolve(nullptr);
  }
  responder.reject("Command plugin:event|" + std::string(operation) + " not found");
}

}  // namespace varu
