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
  if (operation == "get_all_windows") return responder.resolve(windows.labels());

  std::string label = caller.window_label;
  if (const auto it = args.find("label"); it != args.end()) {
    if (!it->is_string()) return responder.reject("invalid args `label` for command `" + std::string(operation) + "`: expected a string");
    label = it->get<std::string>();
  }
  GtkWindow* window = windows.gtk_window(label);
  if (!window) return responder.reject("window not found");
  GtkWidget* widget = GTK_WIDGET(window);

  const auto flag = [&]() -> std::optional<bool> {
    const auto it = args.find("value");
    return it != args.end() && it->is_boolean() ? std::optional(it->get<bool>()) : std::nullopt;
  };
  const int scale = std::max(1, gtk_widget_get_scale_factor(widget));

  if (operation == "show") {
    windows.reveal_when_painted(label);
    gtk_widget_show(widget);
    return responder.resolve(nullptr);
  }
  if (operation == "hide") { gtk_widget_hide(widget); return responder.resolve(nullptr); }
  if (operation == "close") { windows.request_close(label); return responder.resolve(nullptr); }
  if (operation == "set_focus") { windows.focus(label); return responder.resolve(nullptr); }
  if (operation == "is_minimized") return responder.resolve(windows.is_minimized(label));
  if (operation == "is_maximized") return responder.resolve(static_cast<bool>(gtk_window_is_maximized(window)));
  if (operation == "is_visible") return responder.resolve(static_cast<bool>(gtk_widget_get_visible(widget)));
  if (operation == "is_focused") return responder.resolve(static_cast<bool>(gtk_window_is_active(window)));
  if (operation == "scale_factor") return responder.resolve(scale);
  if (operation == "title") return responder.resolve(std::string(gtk_window_get_title(window) ? gtk_window_get_title(window) : ""));
  if (operation == "inner_size" || operation == "outer_size") {
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    return responder.resolve(size_json(w * scale, h * scale));
  }
  if (operation == "inner_position" || operation == "outer_position") {
    int x = 0, y = 0;
    gtk_window_get_position(window, &x, &y);
    return responder.resolve(position_json(x * scale, y * scale));
  }
  if (operation == "current_monitor") {
    const auto monitor = windows.current_monitor(label);
    return responder.resolve(monitor ? monitor_json(*monitor) : Json());
  }
  if (operation == "set_always_on_top") {
    const auto on_top = flag();
    if (!on_top) return responder.reject("invalid args `value` for command `set_always_on_top`: expected a boolean");
    gtk_window_set_keep_above(window, *on_top);
    return responder.resolve(nullptr);
  }
  if (operation == "set_title") {
    const auto it = args.find("value");
    if (it == args.end() || !it->is_string()) return responder.reject("invalid args `value` for command `set_title`: expected a string");
    gtk_window_set_title(window, it->get_ref<const std::string&>().c_str());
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
