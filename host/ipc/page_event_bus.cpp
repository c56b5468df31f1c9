/*
 * Holds page subscriptions and native listeners, and delivers named events to both. emit and
 * emit_to post a delivery to the event loop, while the "plugin:event|..." operations add or remove
 * the caller's subscriptions or deliver on the spot. A delivery turns each matching subscription
 * into a script run in the subscribing page through the evaluate callback, then calls the native
 * listeners registered for that name.
 */
#include "host/ipc/page_event_bus.h"

#include <algorithm>

#include "host/base/responder.h"
#include "host/runtime/main_loop.h"

namespace varu {

// Returns whether the delivery could be posted; the name and payload are copied into the task, so
// the caller's objects need not outlive it.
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
  // Ids count up from 1 across all pages; the page needs its id to unlisten.
  const auto id = next_id_++;
  listeners_.push_back({id, page, name, std::move(target), handler});
  return id;
}

void PageEventBus::unlisten(const std::string& page, std::uint32_t event_id) {
  // Matches on both id and page, so a page cannot remove another page's listener by its id.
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
    // The leading guard makes the call do nothing in a page without the IPC global.
    scripts.emplace_back(l.page, "window.__VARU_IPC__&&window.__VARU_IPC__.deliver(" + std::to_string(l.handler) +
                                     "," + dump_json(event) + ")");
  }
  for (const auto& [page, script] : scripts) evaluate_(page, script);
  // Native listeners for the name run after the pages and get every delivery of it, whether
  // broadcast or sent to one window.
  const auto [first, last] = native_.equal_range(name);
  for (auto it = first; it != last; ++it) it->second(name, payload);
}

namespace {

// The event name every operation takes; null with the error kept otherwise.
std::optional<std::string> event_name(ArgumentReader& args) {
  const Json* event = args.find("event");
  // An empty string fails like a missing one.
  if (event && event->is_string() && !event->get_ref<const std::string&>().empty()) return event->get<std::string>();
  args.fail("event", "expected a non-empty string");
  return std::nullopt;
}

// An unsigned id argument (a callback id, an event id); null with `reason` kept otherwise.
std::optional<std::uint32_t> id_argument(ArgumentReader& args, std::string_view key, std::string_view reason) {
  const Json* id = args.find(key);
  // Only a non-negative JSON integer passes; a negative or fractional id fails with `reason`.
  if (id && id->is_number_unsigned()) return id->get<std::uint32_t>();
  args.fail(key, reason);
  return std::nullopt;
}

Json payload_of(const ArgumentReader& args) {
  const Json* payload = args.find("payload");
  // A missing payload is delivered as null.
  return payload ? *payload : Json();
}

}  // namespace

void register_event_operations(Operations& operations, PageEventBus& events) {
  operations.add("event", "listen", [&events](ArgumentReader& args, const Caller& caller, Responder responder) {
    const auto event = event_name(args);
    const auto handler = id_argument(args, "handler", "expected a callback id");
    // The reader keeps only the first failure, so with both event and handler missing the page is
    // told about event.
    if (!args.ok()) return responder.reject(args.error());
    std::optional<std::string> target;
    // Only a target of kind "Window" narrows the subscription to that label; any other target, or
    // none, leaves it without a target.
    if (const Json* t = args.find("target"); t && t->is_object() && t->value("kind", "") == "Window") {
      target = t->value("label", "");
    }
    responder.resolve(events.listen(caller.window_label, *event, std::move(target), *handler));
  });
  operations.add("event", "unlisten", [&events](ArgumentReader& args, const Caller& caller, Responder responder) {
    // The name is checked but not used; removal goes by event id and the caller's page.
    event_name(args);
    const auto id = id_argument(args, "eventId", "expected an event id");
    if (!args.ok()) return responder.reject(args.error());
    events.unlisten(caller.window_label, *id);
    responder.resolve(nullptr);
  });
  operations.add("event", "emit", [&events](ArgumentReader& args, const Caller&, Responder responder) {
    const auto event = event_name(args);
    if (!args.ok()) return responder.reject(args.error());
    // Delivered right here, not posted as emit does.
    events.deliver(std::nullopt, *event, payload_of(args));
    responder.resolve(nullptr);
  });
  operations.add("event", "emit_to", [&events](ArgumentReader& args, const Caller&, Responder responder) {
    const auto event = event_name(args);
    const Json* target = args.find("target");
    if (!target || !target->is_string()) args.fail("target", "expected a window label");
    if (!args.ok()) return responder.reject(args.error());
    events.deliver(target->get<std::string>(), *event, payload_of(args));
    responder.resolve(nullptr);
  });
}

}  // namespace varu
