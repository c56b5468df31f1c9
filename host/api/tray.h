#pragma once
// The notification-area icon: an id, an image, a tooltip and a menu.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/base/rgba_image.h"

namespace varu {

struct TrayMenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind = Kind::Click;
  enum class Button { Left, Right, Middle } button = Button::Left;
  enum class State { Down, Up } state = State::Up;
};

struct TraySettings {
  std::optional<std::string> id;  // "main" when not set
  RgbaImage icon;
  // The icon's name in the desktop's icon theme, for trays that draw it at
  // their own size, and a folder holding that theme when it is not one the
  // desktop searches anyway. Empty: the picture alone.
  std::string icon_name;
  std::string icon_theme_path;
  bool icon_as_template = false;
  bool menu_on_left_click = true;
  bool show_menu_on_left_click = true;
  std::optional<std::string> title;
  std::string tooltip;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual std::string id() const = 0;
  // Both may be called from any thread; they run on the event-loop thread and
  // wait for it. They answer a failure text, or nothing on success.
  virtual std::optional<std::string> set_menu(const std::vector<TrayMenuItem>& items) = 0;
  virtual std::optional<std::string> set_tooltip(const std::string& tooltip) = 0;
  // Names the icon in the icon theme (see TraySettings) once it is there.
  virtual std::optional<std::string> set_icon_name(const std::string& name, const std::string& theme_path) = 0;
  // Handlers run on the event-loop thread.
  virtual void on_event(std::function<void(const TrayEvent&)> handler) = 0;
  virtual void on_menu_item(std::function<void(const std::string& item_id)> handler) = 0;
};

}  // namespace varu
