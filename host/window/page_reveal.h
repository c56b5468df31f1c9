#pragma once
// When a shown window comes onto the screen: once its page has painted (by
// window_reveal.h's means), or after the host's bound whatever its page has
// done.
#include <memory>

#include "host/base/glib_ptr.h"

namespace varu {

struct WindowEntry;

struct RevealState {
  // The window is shown but kept out of sight until its page is drawn;
  // `asked` once the wait for the page's paint has begun.
  bool pending = false;
  bool asked = false;
  int looks = 0;  // times the view was looked at for its page's frame
  bool load_failed = false;
  GSourceGuard bound_timer;
};

// Watches the loads of the entry's page.
void follow_page_load(WindowEntry& entry);

// The entry's window has just been shown, out of sight: it waits for its
// page from here on.
void await_reveal(const std::shared_ptr<WindowEntry>& entry);

// The page asks for its window to be shown: one still waiting to come onto
// the screen does so once the page has painted.
void reveal_when_painted(WindowEntry& entry);

// Shows the entry's window; one still out of sight comes onto the screen
// once its page has painted.
void show_window(WindowEntry& entry);

// Shows the entry's view (not yet its window) and focuses it when its
// window takes the focus.
void show_view(WindowEntry& entry);

}  // namespace varu
