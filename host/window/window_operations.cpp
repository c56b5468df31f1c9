/*
 * Registers the window operations on an Operations table, each as a handler closure over the
 * window host. Most go through `add`, which first resolves the target window with target_window
 * and runs the action only when that label exists. `answer` narrows this further to operations
 * that take no argument but the label and resolve with the Json their reader returns. Failures
 * reject the responder with the argument reader's error text or with window not found.
 */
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
  // An empty monitor name is sent as JSON null rather than an empty string.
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
  // Starts from the caller's own window, so a missing `label` targets it; a present but non-string
  // one is rejected, not ignored.
  std::string label = caller.window_label;
  if (const Json* given = args.find("label")) {
    if (!given->is_string()) {
      args.fail("label", "expected a string");
      responder.reject(args.error());
      return std::nullopt;
    }
    label = given->get<std::string>();
  }
  // An unknown label answers window not found, including the caller's own label when no window is
  // registered under it.
  if (!windows.has_window(label)) {
    responder.reject("window not found");
    return std::nullopt;
  }
  return label;
}

}  // namespace

void register_window_operations(Operations& operations, GtkWindowHost& windows) {
  // This is the one operation that names no window, so it skips target_window.
  operations.add("window", "get_all_windows",
                 [&windows](ArgumentReader&, const Caller&, Responder r) { r.resolve(windows.labels()); });
  // The others act on one window.
  using Act = std::function<void(const std::string& label, ArgumentReader& args, Responder& r)>;
  // `act` is moved into each handler and gets the responder by reference, so whatever it resolves
  // or rejects answers the request.
  const auto add = [&operations, &windows](std::string_view name, Act act) {
    operations.add("window", name, [&windows, act = std::move(act)](ArgumentReader& args, const Caller& caller,
                                                                    Responder r) {
      if (const auto label = target_window(windows, args, caller, r)) act(*label, args, r);
    });
  };
  // Those that read no argument but the label: their answer is what `read` returns.
  using Read = Json (*)(GtkWindowHost& w, const std::string& label);
  const auto answer = [&add, &windows](std::string_view name, Read read) {
    add(name, [&windows, read](const std::string& label, ArgumentReader&, Responder& r) {
      r.resolve(read(windows, label));
    });
  };
  // Actions with no result resolve with a null Json.
  answer("show", [](GtkWindowHost& w, const std::string& l) { w.show_now(l); return Json(); });
  answer("hide", [](GtkWindowHost& w, const std::string& l) { w.hide_now(l); return Json(); });
  answer("close", [](GtkWindowHost& w, const std::string& l) { w.request_close(l); return Json(); });
  answer("set_focus", [](GtkWindowHost& w, const std::string& l) { w.focus(l); return Json(); });
  answer("start_dragging", [](GtkWindowHost& w, const std::string& l) { w.start_dragging(l); return Json(); });
  answer("internal_toggle_maximize",
         [](GtkWindowHost& w, const std::string& l) { w.toggle_maximize(l); return Json(); });
  answer("is_minimized", [](GtkWindowHost& w, const std::string& l) { return Json(w.is_minimized(l)); });
  answer("is_maximized", [](GtkWindowHost& w, const std::string& l) { return Json(w.is_maximized(l)); });
  answer("is_visible", [](GtkWindowHost& w, const std::string& l) { return Json(w.is_visible(l)); });
  answer("is_focused", [](GtkWindowHost& w, const std::string& l) { return Json(w.is_focused(l)); });
  answer("scale_factor", [](GtkWindowHost& w, const std::string& l) { return Json(w.scale_factor(l)); });
  answer("title", [](GtkWindowHost& w, const std::string& l) { return Json(w.title(l).value_or("")); });
  // Captureless lambdas convert to the Read function pointer. A window without a size answers with
  // the default-constructed Size.
  const Read size = [](GtkWindowHost& w, const std::string& l) {
    const auto size = w.size(l).value_or(GtkWindowHost::Size{});
    return size_json(size.width, size.height);
  };
  const Read position = [](GtkWindowHost& w, const std::string& l) {
    const auto at = w.position(l).value_or(GtkWindowHost::Point{});
    return position_json(at.x, at.y);
  };
  // The inner and outer variants share one reader, so both answer the same values.
  for (const std::string_view name : {"inner_size", "outer_size"}) answer(name, size);
  for (const std::string_view name : {"inner_position", "outer_position"}) answer(name, position);
  answer("current_monitor", [](GtkWindowHost& w, const std::string& l) {
    const auto monitor = w.current_monitor(l);
    return monitor ? monitor_json(*monitor) : Json();
  });
  // A missing `value` fails the same way as a non-boolean one; `return r.reject` only ends the
  // lambda early.
  add("set_always_on_top", [&windows](const std::string& label, ArgumentReader& args, Responder& r) {
    const Json* value = args.find("value");
    if (!value || !value->is_boolean()) {
      args.fail("value", "expected a boolean");
      return r.reject(args.error());
    }
    windows.set_always_on_top_now(label, value->get<bool>());
    r.resolve(nullptr);
  });
  add("set_title", [&windows](const std::string& label, ArgumentReader& args, Responder& r) {
    const Json* value = args.find("value");
    if (!value || !value->is_string()) {
      args.fail("value", "expected a string");
      return r.reject(args.error());
    }
    windows.set_title(label, value->get_ref<const std::string&>());
    r.resolve(nullptr);
  });
}

}  // namespace varu
