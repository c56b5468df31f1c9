/*
 * Runs one GLib main loop on the default context and lets any thread queue work on it.
 * mark_main_thread must run on the loop's thread before on_main_thread is meaningful, and
 * post_to_main answers false once the loop has ended.
 */
#include "main_loop.h"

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
  // Boxed on the heap because GLib passes only a pointer; the destroy notifier deletes the box
  // whether or not the work ran.
  auto boxed = std::make_unique<std::function<void()>>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed.release(), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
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
