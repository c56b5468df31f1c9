#include "host/runtime/main_loop.h"

#include <glib.h>

#include <atomic>
#include <memory>
#include <thread>

namespace varu {
namespace {

std::thread::id g_main_thread;
std::atomic<bool> g_loop_ended{false};
GMainLoop* g_loop = nullptr;

}  // namespace

void mark_main_thread() { g_main_thread = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == g_main_thread; }

bool post_to_main(std::function<void()> work) {
  if (g_loop_ended.load()) return false;
  auto boxed = std::make_unique<std::function<void()>>(std::move(work));
  // Always queued, never run in place: before the loop runs (or between
  // hand-driven iterations) no thread owns the context, and GTK work must
  // still wait for the event-loop thread. High priority, because the web
  // views keep sources of default priority busy and replies to pages would
  // otherwise wait behind them.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_HIGH);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed.release(), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
  return true;
}

void run_main_loop() {
  g_loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(g_loop);
  g_loop_ended = true;
  g_main_loop_unref(g_loop);
  g_loop = nullptr;
}

void quit_main_loop() {
  if (g_loop) g_main_loop_quit(g_loop);
}

}  // namespace varu
