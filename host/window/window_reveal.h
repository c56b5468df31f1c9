#pragma once
// Bringing a new window onto the screen only once its page is drawn. The
// window is mapped at once (it is visible to every look-up, takes the focus
// and its web view loads and paints as ever), but its X window is shaped to
// nothing: the screen shows what lies beneath it, and pointer input passes
// through. Once the page's frame has reached this process, the shape is
// lifted, and the window's first frame on the screen is its page as drawn.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace varu {

// Realizes the window if need be. Call before the window is first mapped,
// so that it never shows a frame before its page's.
void keep_out_of_sight(GtkWidget* window);

void bring_into_sight(GtkWidget* window);

// Whether the view, drawn now (into an image, not onto the screen), shows
// anything at all: whether its page's frame has reached this process.
bool view_shows_anything(WebKitWebView* view);

// Calls `done` on the event-loop thread once the page has painted what it
// shows now (its next frame), or once its script cannot answer
// (the view went away, the page was replaced). A page that hangs never
// answers: the caller bounds the wait.
void after_page_paints(WebKitWebView* view, std::function<void()> done);

}  // namespace varu
