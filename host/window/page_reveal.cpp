#include "host/window/page_reveal.h"

#include <chrono>

#include "host/runtime/log_sink.h"
#include "host/window/window_entry.h"
#include "host/window/window_reveal.h"
#include "host/window/window_services.h"

namespace varu {

namespace {

using Work = void (*)(const std::shared_ptr<WindowEntry>&);

// Runs `work` on the entry after `delay`, unless its window is gone by then.
guint later(std::chrono::milliseconds delay, std::weak_ptr<WindowEntry> weak, Work work) {
  struct Pending {
    std::weak_ptr<WindowEntry> entry;
    Work work;
  };
  return g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        const auto* pending = static_cast<Pending*>(data);
        if (auto e = pending->entry.lock()) pending->work(e);
        return G_SOURCE_REMOVE;
      },
      std::make_unique<Pending>(Pending{std::move(weak), work}).release(),
      [](gpointer data) { std::unique_ptr<Pending>(static_cast<Pending*>(data)); });
}

void reveal(WindowEntry& entry) {
  if (!entry.reveal.pending || !entry.window) return;
  entry.reveal.pending = false;
  entry.reveal.bound_timer = {};
  show_view(entry);
  bring_into_sight(entry.window);
}

// Shows the window after the reveal bound, whatever its page has done.
void arm_reveal_bound(const std::shared_ptr<WindowEntry>& entry) {
  entry->reveal.bound_timer = GSourceGuard(later(entry->services->reveal_bound, entry, [](const auto& e) {
    e->reveal.bound_timer.release();
    reveal(*e);
  }));
}

void reveal_once_drawn(std::weak_ptr<WindowEntry> weak) {
  auto entry = weak.lock();
  if (!entry || !entry->reveal.pending || !entry->view) return;
  // A page whose frame shows nothing at all (all transparent) is shown as it
  // is after a few frames' looks.
  constexpr int kLooks = 6;
  if (++entry->reveal.looks >= kLooks || view_shows_anything(entry->view)) return reveal(*entry);
  // Its frame is still on the way: looked at again a frame later.
  later(std::chrono::milliseconds(16), std::move(weak), [](const auto& e) { reveal_once_drawn(e); });
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* entry = static_cast<WindowEntry*>(self);
  if (entry->reveal.pending) show_view(*entry);
  // FINISHED follows a failed load too: its error page is what there is to show.
  if (!entry->spec.page_reveals || entry->reveal.load_failed) {
    reveal_when_painted(*entry);
  } else if (entry->reveal.pending && !entry->reveal.asked) {
    // A page that draws after loading gets the whole bound from here on: on
    // a busy machine loading alone can take most of it.
    if (auto shared = held(*entry)) arm_reveal_bound(shared);
  }
  log(LogLevel::Debug, "varu::host::window", "window `" + entry->spec.label + "` loaded its page");
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer self) {
  static_cast<WindowEntry*>(self)->reveal.load_failed = true;
  return FALSE;
}

}  // namespace

void follow_page_load(WindowEntry& entry) {
  g_signal_connect(entry.view, "load-changed", G_CALLBACK(on_load_changed), &entry);
  g_signal_connect(entry.view, "load-failed", G_CALLBACK(on_load_failed), &entry);
}

void await_reveal(const std::shared_ptr<WindowEntry>& entry) {
  entry->reveal.pending = true;
  arm_reveal_bound(entry);
}

void reveal_when_painted(WindowEntry& entry) {
  if (!entry.reveal.pending || entry.reveal.asked || !entry.view) return;
  entry.reveal.asked = true;
  show_view(entry);
  auto shared = held(entry);
  if (!shared) return;
  after_page_paints(entry.view, [weak = std::weak_ptr<WindowEntry>(shared)] { reveal_once_drawn(weak); });
}

void show_window(WindowEntry& entry) {
  reveal_when_painted(entry);
  gtk_widget_show(entry.window);
}

void show_view(WindowEntry& entry) {
  if (!entry.view || gtk_widget_get_visible(GTK_WIDGET(entry.view))) return;
  gtk_widget_show(GTK_WIDGET(entry.view));
  if (entry.spec.focus) gtk_widget_grab_focus(GTK_WIDGET(entry.view));
}

}  // namespace varu
