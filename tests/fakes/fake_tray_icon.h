/*
 * Stands in for a tray icon: each setter records its argument under one mutex and returns a
 * configurable failure string. The two fire_ methods let a test play the user by calling whichever
 * handler the code under test attached with on_event or on_menu_item. Accessors hand back copies
 * of the records, so a test can inspect them while other threads keep calling.
 */
#pragma once
// A TrayIcon double that records menus and tooltips; each may be set to fail.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/api/tray.h"

namespace varu::testing {

class FakeTrayIcon : public TrayIcon {
 public:
  explicit FakeTrayIcon(std::string id = "main") : id_(std::move(id)) {}

  // The call is still recorded when a failure is set, and the same optional is returned to every
  // later call until the test resets it.
  std::optional<std::string> menu_failure;     // answered by set_menu when set
  std::optional<std::string> tooltip_failure;  // answered by set_tooltip when set

  std::string id() const override { return id_; }
  std::optional<std::string> set_menu(const std::vector<TrayMenuItem>& items) override {
    std::lock_guard lock(mutex_);
    menus_.push_back(items);
    return menu_failure;
  }
  std::optional<std::string> set_tooltip(const std::string& tooltip) override {
    std::lock_guard lock(mutex_);
    tooltips_.push_back(tooltip);
    return tooltip_failure;
  }
  // Unlike the two setters above, this one has no failure to configure: it always answers nullopt
  // and records the pair in call order.
  std::optional<std::string> set_icon_name(const std::string& name, const std::string& theme_path) override {
    std::lock_guard lock(mutex_);
    icon_names_.push_back({name, theme_path});
    return std::nullopt;
  }
  void on_event(std::function<void(const TrayEvent&)> handler) override {
    std::lock_guard lock(mutex_);
    event_handler_ = std::move(handler);
  }
  void on_menu_item(std::function<void(const std::string&)> handler) override {
    std::lock_guard lock(mutex_);
    menu_handler_ = std::move(handler);
  }

  // Test drivers: deliver an event or a menu click to the attached handler.
  void fire_event(const TrayEvent& event) {
    // The handler is copied under the lock and called after the lock is released, so a handler
    // that calls set_menu or on_event again does not block on the non-recursive mutex.
    auto handler = locked_copy(event_handler_);
    if (handler) handler(event);
  }
  void fire_menu_item(const std::string& item_id) {
    auto handler = locked_copy(menu_handler_);
    if (handler) handler(item_id);
  }

  std::vector<std::vector<TrayMenuItem>> menus() {
    std::lock_guard lock(mutex_);
    return menus_;
  }
  std::vector<std::string> tooltips() {
    std::lock_guard lock(mutex_);
    return tooltips_;
  }
  // Each set_icon_name: the name and the theme's folder.
  std::vector<std::pair<std::string, std::string>> icon_names() {
    std::lock_guard lock(mutex_);
    return icon_names_;
  }

 private:
  template <typename T>
  T locked_copy(const T& value) {
    std::lock_guard lock(mutex_);
    return value;
  }

  std::string id_;
  std::mutex mutex_;
  std::vector<std::vector<TrayMenuItem>> menus_;
  std::vector<std::string> tooltips_;
  std::vector<std::pair<std::string, std::string>> icon_names_;
  std::function<void(const TrayEvent&)> event_handler_;
  std::function<void(const std::string&)> menu_handler_;
};

}  // namespace varu::testing
