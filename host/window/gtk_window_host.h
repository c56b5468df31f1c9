#pragma once
// Windows of GTK 3, each showing one WebKitGTK web view of the local origin.
// All web views are related to the first one, so they share one web process.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/api/window_event.h"
#include "host/api/window_host.h"
#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/webview/web_process_groups.h"
#include "host/window/card_paint.h"

namespace varu {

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
  using MessageHandler =
      std::function<void(const std::string& label, bool local_origin, const Json& message, Responder responder)>;
  using EventHandler = std::function<void(const WindowEvent&)>;
  using NotifyHandler = std::function<void(const std::string& label, const std::string& name, const Json& payload)>;

  explicit GtkWindowHost(Options options);
  ~GtkWindowHost() override;

  void set_message_handler(MessageHandler handler) { on_message_ = std::move(handler); }
  void add_event_handler(EventHandler handler) { on_event_.push_back(std::move(handler)); }
  // Per-window notifications ("window-moved", "window-resized") in physical pixels.
  void set_notify_handler(NotifyHandler handler) { on_notify_ = std::move(handler); }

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
  bool is_minimized(const std::string& label);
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
  // Calls the before-close hook of the pages of `labels` all at once; `done`
  // runs on the event-loop thread once every one has settled, or when
  // `bound` has passed. Labels without a window count as settled.
  void run_page_hooks(const std::vector<std::string>& labels, std::chrono::milliseconds bound,
                      std::function<void()> done);

 private:
  struct Entry;
  std::shared_ptr<Entry> find(const std::string& label);
  // Registers the label, or answers the failure text when it is taken.
  std::variant<std::shared_ptr<Entry>, std::string> reserve(const WindowSpec& spec);
  bool request(const std::string& label, std::function<void(Entry&)> work);
  void create(const std::shared_ptr<Entry>& entry);
  static void reveal(Entry& entry);
  static void show_view(Entry& entry);
  // Runs `work` on the entry after `delay`, unless its window is gone by then.
  static guint later(std::chrono::milliseconds delay, std::weak_ptr<Entry> entry,
                     void (*work)(const std::shared_ptr<Entry>&));
  // The entry as its window holds it; null once the window is gone.
  static std::shared_ptr<Entry> held(Entry& entry);
  // Shows the window after the reveal bound, whatever its page has done.
  static void arm_reveal_bound(const std::shared_ptr<Entry>& entry);
  static void reveal_when_painted(Entry& entry);
  static void reveal_once_drawn(std::weak_ptr<Entry> entry);
  void destroyed(Entry& entry);
  void emit(const WindowEvent& event);

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
  static void on_unmap(GtkWidget*, gpointer);
  // A transparent window: cleared before each draw, and its page told
  // whether the screen is composited, now and whenever that changes.
  static void follow_compositing(Entry& entry);
  // The web view's settings and its page's start script for the screen's
  // compositing.
  void apply_compositing(Entry& entry, bool composited);
  static void on_composited_changed(GdkScreen* screen, gpointer window);
  static gboolean on_draw_transparent(GtkWidget*, cairo_t* cr, gpointer self);
  // A framed card's web view: drawn inside the card's rounded corners, and
  // as see-through as the page's card asks for.
  static gboolean on_draw_card(GtkWidget*, cairo_t* cr, gpointer self);
  static void on_card_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  CardShadowCache& shadows(const CardFrame& frame);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEventMotion*, gpointer self);
  // The edge a press or motion at x, y of `event_window` would resize the
  // window from: only on a resizable frameless window that is not maximised.
  static std::optional<GdkWindowEdge> resize_edge(const Entry& entry, GdkWindow* event_window, double x, double y);
  static bool past_drag_threshold(GtkWidget* widget, const GdkPoint& from, double x, double y);
  static void begin_move_drag(Entry& entry, guint32 time);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);

  Options options_;
  WebKitSettings* settings_ = nullptr;
  WebKitSettings* composited_settings_ = nullptr;  // transparent windows without a card, composited
  std::vector<std::unique_ptr<CardShadowCache>> shadows_;  // one per card frame in use
  std::unique_ptr<WebProcessGroups> groups_;
  MessageHandler on_message_;
  std::vector<EventHandler> on_event_;
  NotifyHandler on_notify_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Entry>> entries_;
};

}  // namespace varu
