#pragma once
// Windows that show pages, addressed by label. Every operation may be called
// from any thread; the work itself happens on the event-loop thread.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host/api/card_frame.h"
#include "host/base/rgba_image.h"

namespace varu {

struct WindowSpec {
  std::string label;
  std::string url;  // a path of the local origin, e.g. "index.html" or "/note.html?id=3"
  std::string title;
  double width = 800;   // logical pixels, content area
  double height = 600;
  std::optional<double> min_width, min_height;
  // The size and minimum are the page's own pixels: the window grows with the
  // desktop's text scale (which zooms its page) so the page keeps its layout,
  // within its monitor's work area. Off for a window whose size the user set.
  bool size_follows_text_scale = false;
  // Logical; used as given when set and some monitor shows the window there,
  // else the window comes up inside the nearest monitor's work area.
  std::optional<double> x, y;
  bool center = false;
  bool skip_taskbar = false;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  // A transparent window whose page shows one card: on a composited screen
  // the window draws the card's frame around an opaque web view (see
  // card_frame.h) instead of blending a transparent page.
  std::optional<CardFrame> card;
  bool always_on_top = false;
  bool resizable = true;
  bool visible = true;
  // A visible window comes onto the screen once its page has painted: by
  // default once it has loaded; with this set, once the page asks to be
  // shown (its show operation), as a page that draws after loading does.
  // Either way a page that never gets there is shown after a bound.
  bool page_reveals = false;
  bool focus = true;
  bool zoom_hotkeys = false;
  const RgbaImage* icon = nullptr;
  // Windows of one group share one web process; "" is the first window's.
  std::string process_group;
};

struct MonitorInfo {
  std::string name;
  double scale_factor = 1;
  int x = 0, y = 0, width = 0, height = 0;                       // physical pixels
  int work_x = 0, work_y = 0, work_width = 0, work_height = 0;  // physical pixels
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;

  virtual bool exists(const std::string& label) = 0;
  virtual std::vector<std::string> labels() = 0;

  // Registers the label at once (so a second build of it fails with
  // "a window with label `{}` already exists") and hands the creation to the
  // event-loop thread. Answers the failure text, or nothing on success.
  virtual std::optional<std::string> build(const WindowSpec& spec) = 0;

  // Requests; each answers false when there is no such window.
  virtual bool show(const std::string& label) = 0;
  virtual bool hide(const std::string& label) = 0;
  virtual bool focus(const std::string& label) = 0;
  virtual bool unminimize(const std::string& label) = 0;
  virtual bool request_close(const std::string& label) = 0;
  virtual bool set_position(const std::string& label, double x, double y) = 0;  // logical
  virtual bool set_content_size(const std::string& label, double w, double h) = 0;  // logical
  virtual bool set_always_on_top(const std::string& label, bool on_top) = 0;

  // Event-loop thread only. Calls the page's before-close hook, waits for it
  // to settle for at most `bound` while the loop keeps serving the page, then
  // destroys the window. Further calls while one is waiting change nothing.
  // False when there is no such window.
  virtual bool close_after_page_hook(const std::string& label, std::chrono::milliseconds bound) = 0;
};

}  // namespace varu
