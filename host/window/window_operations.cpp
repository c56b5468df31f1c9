#include "host/window/window_operations.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>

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

// The window an operation acts on: its `label` argument when given, else the
// caller's own; nullopt once the answer is given.
std::optional<std::string> target_window(GtkWindowHost& windows, ArgumentReader& args, const Caller& caller,
                                         Responder& responder) {
  std::string label = caller.window_label;
  if (const Json* given = args.find("label")) {
    if (!given->is_string()) {
      args.fail("label", "expected a string");
      responder.reject(args.error());
      return std::nullopt;
    }
    label = given->get<std::string>();
  }
  if (!windows.has_window(label)) {
    responder.reject("window not found");
    return std::nullopt;
  }
  return label;
}

}  // namespace

void register_window_operations(Operations& operations, GtkWindowHost& windows) {
  operations.add("window", "get_all_windows",
                 [&windows](ArgumentReader&, const Caller&, Responder r) { r.resolve(windows.labels()); });
  // The others act on one window.
  using Act = std::function<void(const std::string& label, ArgumentReader& args, Responder& r)>;
  const auto add = [&operations, &windows](std::string_view name, Act act) {
    operations.add("window", name, [&windows, act = std::move(act)](ArgumentReader& args, const Caller& caller,
                                                                    Responder r) {
      if (const auto label = target_window(windows, args, caller, r)) act(*label, args, r);
    });
  };
  const auto done = [](Responder& r) { r.resolve(nullptr); };
  add("show", [&windows, done](const std::string& label, ArgumentReader&, Responder& r) { windows.show_now(label); done(r); });
  add("hide", [&windows, done](const std::string& label, ArgumentReader&, Responder& r) { windows.hide_now(label); done(r); });
  add("close", [&windows, done](const std::string& label, ArgumentReader&, Responder& r) { windows.request_close(label); done(r); });
  add("set_focus", [&windows, done](const std::string& label, ArgumentReader&, Responder& r) { windows.focus(label); done(r); });
  add("start_dragging",
      [&windows, done](const std::string& label, ArgumentReader&, Responder& r) { windows.start_dragging(label); done(r); });
  add("internal_toggle_maximize",
      [&windows, done](const std::string& label, ArgumentReader&, Responder& r) { windows.toggle_maximize(label); done(r); });
  add("is_minimized", [&windows](const std::string& label, ArgumentReader&, Responder& r) { r.resolve(windows.is_minimized(label)); });
  add("is_maximized", [&windows](const std::string& label, ArgumentReader&, Responder& r) { r.resolve(windows.is_maximized(label)); });
  add("is_visible", [&windows](const std::string& label, ArgumentReader&, Responder& r) { r.resolve(windows.is_visible(label)); });
  add("is_focused", [&windows](const std::string& label, ArgumentReader&, Responder& r) { r.resolve(windows.is_focused(label)); });
  add("scale_factor", [&windows](const std::string& label, ArgumentReader&, Responder& r) { r.resolve(windows.scale_factor(label)); });
  add("title", [&windows](const std::string& label, ArgumentReader&, Responder& r) { r.resolve(windows.title(label).value_or("")); });
  for (const std::string_view name : {"inner_size", "outer_size"}) {
    add(name, [&windows](const std::string& label, ArgumentReader&, Responder& r) {
      const auto size = windows.size(label).value_or(GtkWindowHost::Size{});
      r.resolve(size_json(size.width, size.height));
    });
  }
  for (const std::string_view name : {"inner_position", "outer_position"}) {
    add(name, [&windows](const std::string& label, ArgumentReader&, Responder& r) {
      const auto at = windows.position(label).value_or(GtkWindowHost::Point{});
      r.resolve(position_json(at.x, at.y));
    });
  }
  add("current_monitor", [&windows](const std::string& label, ArgumentReader&, Responder& r) {
    const auto monitor = windows.current_monitor(label);
    r.resolve(monitor ? monitor_json(*monitor) : Json());
  });
  add("set_always_on_top", [&windows, done](const std::string& label, ArgumentReader& args, Responder& r) {
    const Json* value = args.find("value");
    if (!value || !value->is_boolean()) {
      args.fail("value", "expected a boolean");
      return r.reject(args.error());
    }
    windows.set_always_on_top_now(label, value->get<bool>());
    done(r);
  });
  add("set_title", [&windows, done](const std::string& label, ArgumentReader& args, Responder& r) {
    const Json* value = args.find("value");
    if (!value || !value->is_string()) {
      args.fail("value", "expected a string");
      return r.reject(args.error());
    }
    windows.set_title(label, value->get_ref<const std::string&>());
    done(r);
  });
}

}  // namespace varu
