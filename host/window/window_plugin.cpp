/*
 * Answers one window operation by name in a single function, reading its arguments straight from
 * the Json object. The target label is resolved first, from `label` or the caller's window. The
 * name is then matched in a chain of comparisons, each resolving or rejecting the responder once.
 * A name matching none is rejected with the router's not-found text for plugin:window|name.
 */
#include "host/window/window_plugin.h"

namespace varu {
namespace {

Json position_json(int x, int y) { return Json{{"x", x}, {"y", y}}; }
Json size_json(int w, int h) { return Json{{"width", w}, {"height", h}}; }

Json monitor_json(const MonitorInfo& m) {
  Json out = Json::object();
  out["name"] = m.name.empty() ? Json() : Json(m.name);
  out["scaleFactor"] = m.scale_factor;
  out["position"] = position_json(m.x, m.y);
  out["size"] = size_json(m.width, m.height);
  out["workArea"] = Json{{"position", position_json(m.work_x, m.work_y)},
                         {"size", size_json(m.work_width, m.work_height)}};
  return out;
}

}  // namespace

void handle_window_operation(GtkWindowHost& windows, std::string_view operation, const Json& args, const Caller& caller,
                             Responder responder) {
  // This is handled before the label is read, so it needs no window and ignores a bad `label`.
  if (operation == "get_all_windows") return responder.resolve(windows.labels());

  std::string label = caller.window_label;
  if (const auto it = args.find("label"); it != args.end()) {
    // The error text names the operation, for example invalid args `label` for command `title`:
    // expected a string.
    if (!it->is_string()) return responder.reject("invalid args `label` for command `" + std::string(operation) + "`: expected a string");
    label = it->get<std::string>();
  }
  if (!windows.has_window(label)) return responder.reject("window not found");

  // Yields nothing both when `value` is missing and when it is not a boolean, so set_always_on_top
  // rejects either case with one message.
  const auto flag = [&]() -> std::optional<bool> {
    const auto it = args.find("value");
    return it != args.end() && it->is_boolean() ? std::optional(it->get<bool>()) : std::nullopt;
  };

  if (operation == "show") {
    windows.show_now(label);
    return responder.resolve(nullptr);
  }
  if (operation == "hide") { windows.hide_now(label); return responder.resolve(nullptr); }
  if (operation == "close") { windows.request_close(label); return responder.resolve(nullptr); }
  if (operation == "set_focus") { windows.focus(label); return responder.resolve(nullptr); }
  if (operation == "is_minimized") return responder.resolve(windows.is_minimized(label));
  if (operation == "is_maximized") return responder.resolve(windows.is_maximized(label));
  if (operation == "is_visible") return responder.resolve(windows.is_visible(label));
  if (operation == "is_focused") return responder.resolve(windows.is_focused(label));
  if (operation == "scale_factor") return responder.resolve(windows.scale_factor(label));
  // A window with no title answers an empty string.
  if (operation == "title") return responder.resolve(windows.title(label).value_or(""));
  // Inner and outer sizes answer the same; a window without a size yields the default-constructed
  // Size.
  if (operation == "inner_size" || operation == "outer_size") {
    const auto size = windows.size(label).value_or(GtkWindowHost::Size{});
    return responder.resolve(size_json(size.width, size.height));
  }
  if (operation == "inner_position" || operation == "outer_position") {
    const auto at = windows.position(label).value_or(GtkWindowHost::Point{});
    return responder.resolve(position_json(at.x, at.y));
  }
  if (operation == "current_monitor") {
    const auto monitor = windows.current_monitor(label);
    // No monitor resolves with a null Json.
    return responder.resolve(monitor ? monitor_json(*monitor) : Json());
  }
  if (operation == "set_always_on_top") {
    const auto on_top = flag();
    if (!on_top) return responder.reject("invalid args `value` for command `set_always_on_top`: expected a boolean");
    windows.set_always_on_top_now(label, *on_top);
    return responder.resolve(nullptr);
  }
  if (operation == "set_title") {
    const auto it = args.find("value");
    if (it == args.end() || !it->is_string()) return responder.reject("invalid args `value` for command `set_title`: expected a string");
    // Takes the string by reference from the arguments rather than copying it.
    windows.set_title(label, it->get_ref<const std::string&>());
    return responder.resolve(nullptr);
  }
  if (operation == "start_dragging") {
    windows.start_dragging(label);
    return responder.resolve(nullptr);
  }
  if (operation == "internal_toggle_maximize") {
    windows.toggle_maximize(label);
    return responder.resolve(nullptr);
  }
  responder.reject(CommandRouter::not_found("plugin:window|" + std::string(operation)));
}

}  // namespace varu
