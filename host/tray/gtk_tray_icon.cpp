/*
 * Builds the tray icon on a StatusNotifierItem on the session bus, and falls back to a
 * GtkStatusIcon when there is no bus, the item cannot be exported, or its registration reports
 * false. Both back ends report clicks and menu picks through dispatch_event and
 * dispatch_menu_item, which copy the page's handler under handlers_mutex_ and call it unlocked.
 * The setters run on the event loop through on_event_loop and pass each change to whichever back
 * ends exist. They also remember the menu, so a fallback made later starts with it.
 */
#include "host/tray/gtk_tray_icon.h"

#include <gtk/gtk.h>

#include <exception>
#include <mutex>

#include "host/runtime/main_loop.h"
#include "host/tray/status_icon_fallback.h"
#include "host/tray/status_notifier_item.h"

namespace varu {
namespace {

// Runs tray work on the event-loop thread (at once when already there) and
// turns a loop that cannot take it into a failure text.
template <typename F>
std::optional<std::string> on_event_loop(F&& work) {
  try {
    return run_on_main_sync(std::forward<F>(work));
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
}

class DesktopTrayIcon final : public TrayIcon {
 public:
  DesktopTrayIcon(const TraySettings& settings, std::string id)
      : id_(std::move(id)),
        title_(settings.title.value_or(settings.tooltip)),
        tooltip_(settings.tooltip),
        icon_(settings.icon),
        menu_on_left_click_(settings.menu_on_left_click) {
    GError* raw_error = nullptr;
    auto bus = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    // Owning the error at once frees it on every path, including the one where bus is null.
    GErrorPtr error(raw_error);
    if (bus) {
      item_ = std::make_unique<StatusNotifierItem>(
          bus.get(),
          StatusNotifierItemOptions{id_, title_, tooltip_, icon_, settings.icon_name, settings.icon_theme_path},
          StatusNotifierItemHandlers{[this](const TrayEvent& event) { dispatch_event(event); },
                                     [this](const std::string& item_id) { dispatch_menu_item(item_id); },
                                     [this](bool registered) { show_fallback(!registered); }});
      // A failed export leaves item_ null, so the fallback below is shown instead.
      if (!item_->export_error().empty()) {
        g_warning("tray icon: cannot serve a status notifier item: %s", item_->export_error().c_str());
        item_.reset();
      }
    } else {
      g_message("tray icon: no session bus (%s)", error ? error->message : "unknown error");
    }
    // With an item, the watcher's answer decides; without one, the fallback is all there is.
    if (!item_) show_fallback(true);
  }

  ~DesktopTrayIcon() override {
    fallback_.reset();
    item_.reset();
  }

  std::string id() const override { return id_; }

  std::optional<std::string> set_menu(const std::vector<TrayMenuItem>& items) override {
    return on_event_loop([&]() -> std::optional<std::string> {
      // Kept so that a fallback created later by show_fallback starts with the current menu.
      menu_ = items;
      if (item_) item_->set_menu(items);
      if (fallback_) fallback_->set_menu(items);
      return std::nullopt;
    });
  }

  std::optional<std::string> set_tooltip(const std::string& tooltip) override {
    return on_event_loop([&]() -> std::optional<std::string> {
      // Stored because show_fallback builds a new fallback from tooltip_, so a late fallback shows
      // the latest text.
      tooltip_ = tooltip;
      if (item_) item_->set_tooltip(tooltip);
      if (fallback_) fallback_->set_tooltip(tooltip);
      return std::nullopt;
    });
  }

  std::optional<std::string> set_icon_name(const std::string& name, const std::string& theme_path) override {
    return on_event_loop([&]() -> std::optional<std::string> {
      // The fallback keeps its picture: GtkStatusIcon draws it at the size it asks for.
      if (item_) item_->set_icon_name(name, theme_path);
      return std::nullopt;
    });
  }

  // The lock pairs with the copy taken in dispatch_event, so replacing a handler never races a
  // dispatch in progress.
  void on_event(std::function<void(const TrayEvent&)> handler) override {
    std::lock_guard lock(handlers_mutex_);
    event_handler_ = std::move(handler);
  }

  void on_menu_item(std::function<void(const std::string&)> handler) override {
    std::lock_guard lock(handlers_mutex_);
    menu_handler_ = std::move(handler);
  }

 private:
  void dispatch_event(const TrayEvent& event) {
    std::function<void(const TrayEvent&)> handler;
    {
      std::lock_guard lock(handlers_mutex_);
      handler = event_handler_;
    }
    // Called after the lock is released, so a handler may itself call on_event or on_menu_item
    // without deadlocking on handlers_mutex_.
    if (handler) handler(event);
  }

  void dispatch_menu_item(const std::string& item_id) {
    std::function<void(const std::string&)> handler;
    {
      std::lock_guard lock(handlers_mutex_);
      handler = menu_handler_;
    }
    if (handler) handler(item_id);
  }

  void show_fallback(bool show) {
    if (!show) {
      // Hiding keeps the fallback object, so showing it again reuses its icon and menu.
      if (fallback_) fallback_->set_visible(false);
      return;
    }
    if (!fallback_) {
      // Returning here leaves fallback_ null, so a later call tries again.
      if (!gdk_display_get_default()) return;  // GTK has no display: nothing to draw on
      fallback_ = std::make_unique<StatusIconFallback>(
          StatusIconFallbackOptions{title_, tooltip_, icon_, menu_on_left_click_},
          StatusIconFallbackHandlers{[this](const TrayEvent& event) { dispatch_event(event); },
                                     [this](const std::string& item_id) { dispatch_menu_item(item_id); }});
      if (menu_) fallback_->set_menu(*menu_);
    }
    fallback_->set_visible(true);
  }

  const std::string id_;
  const std::string title_;
  // Event-loop thread only.
  std::string tooltip_;
  RgbaImage icon_;
  bool menu_on_left_click_;
  std::optional<std::vector<TrayMenuItem>> menu_;  // none until the first set_menu

  std::mutex handlers_mutex_;
  std::function<void(const TrayEvent&)> event_handler_;
  std::function<void(const std::string&)> menu_handler_;

  std::unique_ptr<StatusNotifierItem> item_;
  std::unique_ptr<StatusIconFallback> fallback_;
};

}  // namespace

std::unique_ptr<TrayIcon> create_tray_icon(const TraySettings& settings, const std::string& default_id) {
  // The id from the settings wins; default_id is used only when none is given.
  return std::make_unique<DesktopTrayIcon>(settings, settings.id.value_or(default_id));
}

}  // namespace varu
