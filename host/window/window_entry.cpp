/*
 * Ties a window entry's lifetime to its GTK window by storing a heap-held shared pointer as object
 * data, and reads it back.
 */
#include "host/window/window_entry.h"

namespace varu {

namespace {

constexpr const char* kEntryKey = "varu-window-entry";

}  // namespace

void attach_entry(GtkWidget* window, std::shared_ptr<WindowEntry> entry) {
  using Holder = std::shared_ptr<WindowEntry>;
  // The destroy notify deletes the holder, dropping this reference, when the key is replaced or
  // the window is finalized.
  g_object_set_data_full(G_OBJECT(window), kEntryKey, std::make_unique<Holder>(std::move(entry)).release(),
                         [](gpointer p) { std::unique_ptr<Holder>(static_cast<Holder*>(p)); });
}

std::shared_ptr<WindowEntry> entry_of(GtkWidget* window) {
  const auto* holder = static_cast<std::shared_ptr<WindowEntry>*>(g_object_get_data(G_OBJECT(window), kEntryKey));
  return holder ? *holder : nullptr;
}

std::shared_ptr<WindowEntry> held(const WindowEntry& entry) { return entry.window ? entry_of(entry.window) : nullptr; }

}  // namespace varu
