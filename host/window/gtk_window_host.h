#pragma once
// Windows of GTK 3, each showing one WebKitGTK web view of the local origin.
// All web views are related to the first one, so they share one web process.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/api/window_event.h"
#include "host/api/window_host.h"
#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/webview/web_process_groups.h"
#include "host/window/window_registry.h"
#include "host/window/window_services.h"

namespace varu {

struct WindowEntry;

class GtkWindowHost final : public WindowHost {
 public:
  struct Options {
    WebKitWebContext* context = nullptr;
    std::string invoke_key;
    bool automation = false;  // web views are driven by a WebDriver session
    // How long a shown window waits for its page to be drawn before it
    // comes onto the screen anyway (see create()); for a page that reveals
    // its window itself, counted again from its load.
    std::chrono::milliseconds reveal_bound{3000};
  };
  // A page's message with the label of its window and whether its address is
  // of the local origin. Runs on the event-loop thread.
  using MessageHandler = WindowServices::MessageHandler;
  using EventHandler = WindowServices::EventHandler;
  using NotifyHandler = WindowServices::NotifyHandler;

  // Physical pixels.
  struct Point {
    int x = 0, y = 0;
  };
  struct Size {
    int width = 0, height = 0;
  };

  explicit GtkWindowHost(Options options);
  ~GtkWindowHost() override;

  void set_message_handler(MessageHandler handler) { services_.on_message = std::move(handler); }
  void add_event_handler(EventHandler handler) { services_.on_event.push_back(std::move(handler)); }
  // Per-window notifications ("window-moved", "window-resized") in physical pixels.
  void set_notify_handler(NotifyHandler handler) { services_.on_notify = std::move(handler); }

  // WindowHost
  bool exists(const std::string& label) override;
  std::vector<std::string> labels() override;
  std::optional<std::string> build(const WindowSpec& spec) override;
  bool show(const std::string& label) override;
  bool hide(const std::string& label) override;
  bool focus(const std::string& label) override;
  bool unminimize(const std::string& label) override;
  bool request_close(const std::string& label) override;
  bool set_position(const std::string& label, double x, double y) override;
  bool set_content_size(const std::string& label, double w, double h) override;
  bool set_always_on_top(const std::string& label, bool on_top) override;
  bool close_after_page_hook(const std::string& label, std::chrono::milliseconds bound) override;

  // Event-loop thread only.
  std::optional<std::string> build_now(const WindowSpec& spec);
  GtkWindow* gtk_window(const std::string& label);
  WebKitWebView* web_view(const std::string& label);
  WebKitWebView* first_web_view() const { return groups_->first_view(); }
  // Starts the web process of a window group ahead of its first window.
  void prepare_process_group(const std::string& group) { groups_->prepare(group); }
  // After a crash, before the windows of `ended` load again: the views that
  // hold their groups' processes load first.
  void restart_process_groups(const std::vector<WebKitWebView*>& ended) { groups_->restart(ended); }
  // Whether the label's window has been made (and not yet destroyed).
  bool has_window(const std::string& label);
  // As show, hide and set_always_on_top, at once; false when there is no
  // such window.
  bool show_now(const std::string& label);
  bool hide_now(const std::string& label);
  bool set_always_on_top_now(const std::string& label, bool on_top);
  bool set_title(const std::string& label, const std::string& title);
  // The window as it is now; false or nothing when there is no such window.
  bool is_minimized(const std::string& label);
  bool is_maximized(const std::string& label);
  bool is_visible(const std::string& label);
  bool is_focused(const std::string& label);
  int scale_factor(const std::string& label);  // 1 without a window
  std::optional<std::string> title(const std::string& label);
  std::optional<Size> size(const std::string& label);
  std::optional<Point> position(const std::string& label);
  std::optional<MonitorInfo> current_monitor(const std::string& label);
  // Moves the window with the pointer while the left button is held; a press
  // already let go is a click and moves nothing.
  bool start_dragging(const std::string& label);
  bool toggle_maximize(const std::string& label);
  void evaluate(const std::string& label, const std::string& script);
  // The page asks for its window to be shown: one still waiting to come onto
  // the screen does so once the page has painted.
  void reveal_when_painted(const std::string& label);
  // Hides every window without destroying any (the exit path).
  void hide_all();
  // What a page held that no write of it had stored when it ended, as the
  // page's own JSON values; see take_unsaved_writes.
  using UnsavedWrites = std::vector<Json>;
  // Calls the before-close hook of the pages of `labels` all at once; `done`
  // runs on the event-loop thread once every one has settled, or when
  // `bound` has passed, with what the pages still held then (each page has
  // a further 250 ms to say so). Labels without a window count as settled
  // and holding nothing.
  void run_page_hooks(const std::vector<std::string>& labels, std::chrono::milliseconds bound,
                      std::function<void(UnsavedWrites unsaved)> done);
  // Gets what a page closed by close_after_page_hook still held when its
  // window went, whenever it held anything.
  void set_unsaved_writes_handler(std::function<void(UnsavedWrites unsaved)> handler);

 private:
  // Registers the label, or answers the failure text when it is taken.
  std::shared_ptr<WindowEntry> reserve(const WindowSpec& spec, std::string& failure);
  // The entry of the label while its window exists.
  std::shared_ptr<WindowEntry> made(const std::string& label);
  bool request(const std::string& label, std::function<void(WindowEntry&)> work);
  void create(const std::shared_ptr<WindowEntry>& entry);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  Options options_;
  WindowServices services_;
  std::unique_ptr<WebProcessGroups> groups_;
  LabelRegistry<WindowEntry> entries_;
  std::function<void(UnsavedWrites)> unsaved_writes_handler_;
};

}  // namespace varu
