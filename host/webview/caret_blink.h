#pragma once
// Makes the carets of every web view follow the desktop's blink settings the
// way GTK's own text widgets do: blinking at gtk-cursor-blink-time while the
// user is active, standing solid once gtk-cursor-blink-timeout seconds have
// passed without a key press, click or focus change, blinking again on the
// next one; never blinking when gtk-cursor-blink is off.
//
// WebKit reads gtk-cursor-blink and gtk-cursor-blink-time but not the
// timeout, so a focused page redraws twice a blink for as long as it stays
// focused. And with gtk-cursor-blink off, WebKit redraws a page on every
// display frame while its caret shows. So WebKit is never told "off": a solid
// caret is a blink time too long to ever come round, and the focused page's
// caret is restarted so that it stands visible, not caught between blinks.
#include <gtk/gtk.h>

#include <string>

#include "host/base/glib_ptr.h"

namespace varu {

// A page script that puts the focused element's caret back where its text
// now has it: WebKit keeps the caret's place from before a relayout (a view
// resized) until the selection changes, and paints it there.
std::string caret_restart_script();

// The caret restart, run once the page has laid its text out anew after the
// view's next change of size.
std::string caret_restart_after_resize_script();

class CaretBlink {
 public:
  // Takes over the process's GtkSettings for the three blink settings; make
  // one, before the first web view, for the life of the program.
  CaretBlink();
  ~CaretBlink();
  CaretBlink(const CaretBlink&) = delete;
  CaretBlink& operator=(const CaretBlink&) = delete;

 private:
  static gboolean on_input(GSignalInvocationHint*, guint, const GValue*, gpointer self);
  static gboolean on_timeout(gpointer self);
  static gboolean on_restart(gpointer self);
  static void on_desktop_changed(GObject*, GParamSpec*, gpointer self);

  void read_desktop();
  void user_active();
  void arm_timer(guint seconds);
  void hold_solid();
  void follow_desktop();
  void apply_desktop();

  GtkSettings* settings_ = nullptr;
  bool desktop_blinks_ = true;
  int desktop_timeout_s_ = 10;
  bool solid_ = false;     // WebKit is being given the never-ending blink time
  bool applying_ = false;  // our own change of the settings is under way
  gint64 last_input_us_ = 0;
  GSourceGuard timer_;          // the blink timeout
  GSourceGuard restart_timer_;  // restarts the caret just after an input
  gulong notify_ids_[3] = {};
  struct Hook {
    guint signal;
    gulong id;
  };
  Hook hooks_[3] = {};
};

}  // namespace varu
