#include "host/window/gtk_window_host.h"

#include "host/base/glib_ptr.h"
#include "host/runtime/log_sink.h"
#include "host/runtime/main_loop.h"
#include "host/webview/local_origin.h"
#include "host/webview/page_hook.h"
#include "host/webview/web_view_menu.h"
#include "host/window/frame_input.h"
#include "host/window/page_channel.h"
#include "host/window/page_reveal.h"
#include "host/window/window_build.h"
#include "host/window/window_compositing.h"
#include "host/window/window_entry.h"
#include "host/window/window_geometry.h"
#include "host/window/window_pixels.h"
#include "host/window/window_reveal.h"
#include "host/window/window_tooltips.h"

namespace varu {

namespace {

// A close request as a window manager's close button makes it: the window's
// delete event, and its destruction unless a handler keeps the window.
// gtk_window_close hands the event to gtk_main_do_event, which drops it while
// a modal dialog of another window (the panel's message box) holds GTK's
// grab: the close would be lost for good. An unrealized window has nothing
// to close, as with gtk_window_close.
void deliver_close(GtkWidget* window) {
  GdkWindow* surface = gtk_widget_get_window(window);
  if (!surface) return;
  const GOwned<GdkEvent, gdk_event_free> event(gdk_event_new(GDK_DELETE));
  event->any.window = GRef<GdkWindow>::retain(surface).release();  // the event's own, freed with it
  event->any.send_event = TRUE;
  const auto keep = GRef<GtkWidget>::retain(window);
  if (!gtk_widget_event(window, event.get())) gtk_widget_destroy(window);
}

}  // namespace

GtkWindowHost::GtkWindowHost(Options options) : options_(std::move(options)) {
  services_.reveal_bound = options_.reveal_bound;
  services_.settings = make_web_view_settings();
  groups_ = std::make_unique<WebProcessGroups>(options_.context, services_.settings.plain.get(), options_.automation);
}

GtkWindowHost::~GtkWindowHost() { groups_.reset(); }

bool GtkWindowHost::exists(const std::string& label) { return entries_.find(label) != nullptr; }

std::vector<std::string> GtkWindowHost::labels() { return entries_.labels(); }

std::shared_ptr<WindowEntry> GtkWindowHost::reserve(const WindowSpec& spec, std::string& failure) {
  auto entry = std::make_shared<WindowEntry>();
  entry->services = &services_;
  entry->spec = spec;
  if (auto taken = entries_.add(spec.label, entry)) {
    failure = std::move(*taken);
    return nullptr;
  }
  return entry;
}

std::optional<std::string> GtkWindowHost::build(const WindowSpec& spec) {
  std::string failure;
  auto entry = reserve(spec, failure);
  if (!entry) return failure;
  if (!post_to_main([this, entry] { create(entry); })) {
    entries_.remove(spec.label, entry.get());
    return std::string("the event loop has ended");
  }
  return std::nullopt;
}

std::optional<std::string> GtkWindowHost::build_now(const WindowSpec& spec) {
  std::string failure;
  auto entry = reserve(spec, failure);
  if (!entry) return failure;
  create(entry);
  if (!entry->window) return "the window `" + spec.label + "` could not be created";
  return std::nullopt;
}

void GtkWindowHost::create(const std::shared_ptr<WindowEntry>& entry) {
  const WindowSpec& spec = entry->spec;
  GtkWidget* window = make_window(spec);
  entry->window = window;
  attach_entry(window, entry);

  const auto content = make_page_content(options_.invoke_key, spec.label);
  open_page_channel(content.get(), *entry);
  entry->view = make_web_view(content.get(), {groups_->related_view(spec.process_group), options_.context,
                                              services_.settings.plain.get(), options_.automation});
  groups_->made(entry->view, spec.process_group);
  if (spec.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(entry->view, &clear);
    follow_compositing(*entry);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(entry->view));

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), entry.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  follow_geometry(*entry);
  follow_frame_input(*entry);
  follow_page_load(*entry);
  follow_tooltips(*entry);
  keep_editing_menu_only(entry->view);

  webkit_web_view_load_uri(entry->view, local_url(spec.url).c_str());
  log(LogLevel::Debug, "varu::host::window", "window `" + spec.label + "` created with " + local_url(spec.url));
  if (spec.visible) {
    // The window is mapped (visible to every look-up) and focused at once,
    // but kept out of sight until its page has painted: until then the
    // screen would show a black or white window, or a page without its
    // content. Its view is shown once the page has loaded: drawing a view
    // whose page has not started makes GTK's draw wait up to half a second
    // for the web process, during which this thread serves neither pages
    // nor commands. A page that never gets there is shown after the bound.
    // A window with the window manager's frame would show that frame around
    // nothing: it shows its own background until its page is there.
    if (!spec.decorations) keep_out_of_sight(window);
    gtk_widget_show(window);
    if (spec.focus) gtk_window_present(GTK_WINDOW(window));
    await_reveal(entry);
  } else {
    gtk_widget_show(GTK_WIDGET(entry->view));
  }
}

gboolean GtkWindowHost::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* entry = static_cast<WindowEntry*>(self);
  bool prevent = false;
  entry->services->emit({WindowEvent::Kind::CloseRequested, entry->spec.label, &prevent});
  return prevent ? TRUE : FALSE;
}

void GtkWindowHost::on_destroy(GtkWidget* window, gpointer self) {
  auto* host = static_cast<GtkWindowHost*>(self);
  const auto entry = entry_of(window);
  if (!entry) return;
  const std::string label = entry->spec.label;
  host->entries_.remove(label, entry.get());
  entry->window = nullptr;
  entry->view = nullptr;
  host->services_.emit({WindowEvent::Kind::Destroyed, label, nullptr});
}

bool GtkWindowHost::request(const std::string& label, std::function<void(WindowEntry&)> work) {
  auto entry = entries_.find(label);
  if (!entry) return false;
  return post_to_main([entry, work = std::move(work)] {
    if (entry->window) work(*entry);
  });
}

std::shared_ptr<WindowEntry> GtkWindowHost::made(const std::string& label) {
  auto entry = entries_.find(label);
  return entry && entry->window ? entry : nullptr;
}

bool GtkWindowHost::show(const std::string& label) { return request(label, show_window); }

bool GtkWindowHost::hide(const std::string& label) {
  return request(label, [](WindowEntry& e) { gtk_widget_hide(e.window); });
}

bool GtkWindowHost::focus(const std::string& label) {
  // Focusing never shows a hidden window.
  return request(label, [](WindowEntry& e) {
    if (!gtk_widget_get_visible(e.window)) return;
    gtk_window_present(GTK_WINDOW(e.window));
    gtk_widget_grab_focus(GTK_WIDGET(e.view));
  });
}

bool GtkWindowHost::unminimize(const std::string& label) {
  return request(label, [](WindowEntry& e) { gtk_window_deiconify(GTK_WINDOW(e.window)); });
}

bool GtkWindowHost::request_close(const std::string& label) {
  return request(label, [](WindowEntry& e) { deliver_close(e.window); });
}

bool GtkWindowHost::set_position(const std::string& label, double x, double y) {
  return request(label, [x, y](WindowEntry& e) { gtk_window_move(GTK_WINDOW(e.window), to_pixels(x), to_pixels(y)); });
}

bool GtkWindowHost::set_content_size(const std::string& label, double w, double h) {
  return request(label, [w, h](WindowEntry& e) { gtk_window_resize(GTK_WINDOW(e.window), to_size(w), to_size(h)); });
}

bool GtkWindowHost::set_always_on_top(const std::string& label, bool on_top) {
  return request(label, [on_top](WindowEntry& e) { gtk_window_set_keep_above(GTK_WINDOW(e.window), on_top); });
}

namespace {

// How long a page whose before-close hook has settled has to say what it
// still holds: it answers from what it has, without waiting for anything.
constexpr std::chrono::milliseconds kUnsavedWritesBound{250};

// Gives the page of `weak` its before-close hook, then asks what it still
// holds. It is asked before the hook as well: that answer stands in for a
// page that no longer answers afterwards, or whose window went meanwhile.
void end_page(const std::weak_ptr<WindowEntry>& weak, std::chrono::milliseconds bound,
              std::function<void(Json unsaved)> ended) {
  auto entry = weak.lock();
  auto before = std::make_shared<std::optional<Json>>();
  take_unsaved_writes(entry ? entry->view : nullptr, kUnsavedWritesBound,
                      [before](std::optional<Json> value) { *before = std::move(value); });
  call_before_close_hook(entry ? entry->view : nullptr, bound, [weak, before, ended = std::move(ended)] {
    const auto fallback = [before] { return before->value_or(Json(nullptr)); };
    auto e = weak.lock();
    if (!e || !e->window || !e->view) return ended(fallback());
    take_unsaved_writes(e->view, kUnsavedWritesBound, [fallback, ended](std::optional<Json> after) {
      ended(after ? std::move(*after) : fallback());
    });
  });
}

}  // namespace

bool GtkWindowHost::close_after_page_hook(const std::string& label, std::chrono::milliseconds bound) {
  auto entry = made(label);
  if (!entry) return false;
  if (entry->closing) return true;
  entry->closing = true;
  log(LogLevel::Debug, "varu::host::window", "window `" + label + "` closes after its page's before-close hook");
  // The window may be destroyed meanwhile, and its label taken by a new one:
  // only this very window is destroyed, and only while it exists.
  std::weak_ptr<WindowEntry> weak = entry;
  end_page(weak, bound, [this, weak](Json unsaved) {
    if (!unsaved.is_null() && unsaved_writes_handler_) unsaved_writes_handler_({std::move(unsaved)});
    if (auto e = weak.lock(); e && e->window) gtk_widget_destroy(e->window);
  });
  return true;
}

void GtkWindowHost::set_unsaved_writes_handler(std::function<void(UnsavedWrites unsaved)> handler) {
  unsaved_writes_handler_ = std::move(handler);
}

void GtkWindowHost::run_page_hooks(const std::vector<std::string>& labels, std::chrono::milliseconds bound,
                                   std::function<void(UnsavedWrites unsaved)> done) {
  struct Pending {
    std::size_t left = 0;
    std::vector<Json> answers;  // one a page, in the order of `labels`
    std::function<void(UnsavedWrites)> done;
  };
  auto pending = std::make_shared<Pending>();
  pending->done = std::move(done);
  std::vector<std::weak_ptr<WindowEntry>> pages;
  for (const auto& label : labels) {
    if (auto entry = entries_.find(label); entry && entry->view) pages.emplace_back(entry);
  }
  pending->answers.resize(pages.size());
  pending->left = pages.size() + 1;  // one more for this loop, so `done` cannot run inside it
  const auto one_settled = [pending] {
    if (--pending->left != 0 || !pending->done) return;
    UnsavedWrites unsaved;
    for (auto& answer : pending->answers) {
      if (!answer.is_null()) unsaved.push_back(std::move(answer));
    }
    std::exchange(pending->done, nullptr)(std::move(unsaved));
  };
  for (std::size_t i = 0; i < pages.size(); ++i) {
    end_page(pages[i], bound, [pending, i, one_settled](Json unsaved) {
      pending->answers[i] = std::move(unsaved);
      one_settled();
    });
  }
  one_settled();
}

}  // namespace varu
