/*
 * Keeps a map from label to a window record and appends one text line per call to a shared log,
 * both under one mutex, so tests can check both the resulting window state and the order of
 * requests. Every request except build and exists goes through request(), which logs first and
 * only then checks the label and requests_fail. Build refuses a duplicate label, and exists calls
 * the on_exists hook outside the lock.
 */
#pragma once
// A WindowHost double that keeps windows as records and logs every request.
// Safe from any thread, as the real host is.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/api/window_host.h"

namespace varu::testing {

class RecordingWindowHost : public WindowHost {
 public:
  struct Window {
    WindowSpec spec;
    bool visible = true;
    bool minimized = false;
  };

  // Set before use: runs in exists() after the look-up, before its answer
  // (e.g. to make two callers overlap).
  std::function<void(const std::string& label)> on_exists;
  // When set, every request other than build answers false (a failed request).
  bool requests_fail = false;

  bool exists(const std::string& label) override {
    bool found = false;
    {
      std::lock_guard lock(mutex_);
      log_.push_back("exists " + label);
      found = windows_.contains(label);
    }
    // Called after the lock is released, so the hook can call back into this host; the answer is
    // the one read before the hook ran, even if the hook builds the window.
    if (on_exists) on_exists(label);
    return found;
  }
  std::vector<std::string> labels() override {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [label, window] : windows_) out.push_back(label);
    return out;
  }
  std::optional<std::string> build(const WindowSpec& spec) override {
    std::lock_guard lock(mutex_);
    log_.push_back("build " + spec.label);
    if (windows_.contains(spec.label)) return "a window with label `" + spec.label + "` already exists";
    // A new window starts not minimized and takes its visibility from the spec; a refused
    // duplicate still leaves its build line in the log.
    windows_[spec.label] = Window{spec, spec.visible};
    return std::nullopt;
  }
  bool show(const std::string& label) override {
    return request("show", label, [](Window& w) { w.visible = true; });
  }
  bool hide(const std::string& label) override {
    return request("hide", label, [](Window& w) { w.visible = false; });
  }
  bool focus(const std::string& label) override { return request("focus", label, {}); }
  bool unminimize(const std::string& label) override {
    return request("unminimize", label, [](Window& w) { w.minimized = false; });
  }
  bool request_close(const std::string& label) override { return request("close", label, {}); }
  bool set_position(const std::string& label, double x, double y) override {
    return request("position " + number(x) + "," + number(y), label, [&](Window& w) {
      w.spec.x = x;
      w.spec.y = y;
    });
  }
  bool set_content_size(const std::string& label, double w, double h) override {
    return request("size " + number(w) + "x" + number(h), label, [&](Window& win) {
      win.spec.width = w;
      win.spec.height = h;
    });
  }
  bool set_always_on_top(const std::string& label, bool on_top) override {
    return request(std::string("on_top ") + (on_top ? "true" : "false"), label,
                   [&](Window& w) { w.spec.always_on_top = on_top; });
  }

  bool close_after_page_hook(const std::string& label, std::chrono::milliseconds bound) override {
    return request("close_after_page_hook " + std::to_string(bound.count()) + "ms", label, {});
  }

  // Test set-up: a window that exists without a build in the log.
  void add_window(const std::string& label, bool visible = true) {
    // Replaces any record with the same label, and the spec carries only the label.
    std::lock_guard lock(mutex_);
    WindowSpec spec;
    spec.label = label;
    windows_[label] = Window{spec, visible};
  }
  std::optional<Window> window(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    if (found == windows_.end()) return std::nullopt;
    return found->second;
  }
  std::size_t window_count() {
    std::lock_guard lock(mutex_);
    return windows_.size();
  }
  // "build note-7", "focus note-7", "position 1,2 note-7", ... in call order.
  std::vector<std::string> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  // The log without the look-ups.
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& line : log_)
      if (!line.starts_with("exists ")) out.push_back(line);
    return out;
  }

 private:
  // Trims to_string's six fixed decimals: 1.0 gives "1.000000", then "1.", then "1", and 12.5
  // gives "12.5"; to_string always prints a point, so only fractional zeros are removed.
  static std::string number(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.ends_with('.')) s.pop_back();
    return s;
  }
  bool request(const std::string& what, const std::string& label, const std::function<void(Window&)>& apply) {
    std::lock_guard lock(mutex_);
    log_.push_back(what + " " + label);
    auto found = windows_.find(label);
    // A missing window and requests_fail both answer false without applying the change, but the
    // line is already in the log, so requests() shows failed attempts too.
    if (found == windows_.end() || requests_fail) return false;
    if (apply) apply(found->second);
    return true;
  }

  std::mutex mutex_;
  std::map<std::string, Window> windows_;
  std::vector<std::string> log_;
};

}  // namespace varu::testing
