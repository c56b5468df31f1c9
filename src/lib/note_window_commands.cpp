#include <string>

#include "host/ipc/read_argument.h"
#include "src/lib/commands.h"

namespace varu {
namespace {

// These bodies run on task workers: they only call WindowHost methods, which
// are safe from any thread and carry the work over to the event loop.

std::string note_window_label(std::int64_t note_id) { return "note-" + std::to_string(note_id); }

WindowSpec note_window_spec(std::int64_t note_id, double x, double y, double w, double h, bool is_top) {
  WindowSpec spec;
  spec.label = note_window_label(note_id);
  spec.url = "/note.html?id=" + std::to_string(note_id);
  spec.title = "便签";
  spec.width = w;
  spec.height = h;
  spec.min_width = 180;
  spec.min_height = 120;
  spec.x = x;
  spec.y = y;
  spec.center = false;
  spec.resizable = true;
  spec.decorations = false;
  spec.shadow = false;
  spec.transparent = true;
  // The card sits 8 px inside the window, rounded, its shadow on the margin.
  spec.card = CardFrame{8, 8, {{0, 4, 16, 0x0000001f}, {0, 1, 4, 0x00000014}}};
  spec.always_on_top = is_top;
  spec.skip_taskbar = true;
  spec.visible = true;
  spec.page_reveals = true;  // the note page shows its window once the note is drawn
  spec.focus = true;
  spec.process_group = kNoteProcessGroup;
  return spec;
}

}  // namespace

void create_note_window_command(AppContext& app, Invocation& invocation) {
  ArgumentReader args(invocation);
  auto note_id = args.i64("noteId");
  auto x = args.f64("x");
  auto y = args.f64("y");
  auto w = args.f64("w");
  auto h = args.f64("h");
  args.string("bgColor");  // required of the page, but the page paints the note itself
  auto is_top = args.boolean("isTop");
  if (!args.ok()) return invocation.responder.reject(args.error());

  const std::string label = note_window_label(*note_id);
  if (app.windows->exists(label)) {
    app.windows->focus(label);  // an open note is only brought forward
    return invocation.responder.resolve(nullptr);
  }
  // A second create racing this one for the same note fails here with the
  // host's "already exists" text, so at most one window per note is built.
  if (auto failure = app.windows->build(note_window_spec(*note_id, *x, *y, *w, *h, *is_top)))
    return invocation.responder.reject(std::move(*failure));
  invocation.responder.resolve(nullptr);
}

void update_note_window_command(AppContext& app, Invocation& invocation) {
  ArgumentReader args(invocation);
  auto note_id = args.i64("noteId");
  auto x = args.f64("x");
  auto y = args.f64("y");
  auto w = args.f64("w");
  auto h = args.f64("h");
  auto is_top = args.boolean("isTop");
  if (!args.ok()) return invocation.responder.reject(args.error());

  const std::string label = note_window_label(*note_id);
  if (app.windows->exists(label)) {
    // Each request is made even when an earlier one fails.
    app.windows->set_position(label, *x, *y);
    app.windows->set_content_size(label, *w, *h);
    app.windows->set_always_on_top(label, *is_top);
  }
  invocation.responder.resolve(nullptr);
}

namespace {

// Reads `noteId` and asks `request` of its window when there is one; the
// answer is null either way.
void with_note_window(AppContext& app, Invocation& invocation, bool (WindowHost::*request)(const std::string&)) {
  ArgumentReader args(invocation);
  auto note_id = args.i64("noteId");
  if (!args.ok()) return invocation.responder.reject(args.error());
  const std::string label = note_window_label(*note_id);
  if (app.windows->exists(label)) (app.windows->*request)(label);
  invocation.responder.resolve(nullptr);
}

}  // namespace

void hide_note_window_command(AppContext& app, Invocation& invocation) {
  with_note_window(app, invocation, &WindowHost::hide);
}

void close_note_window_command(AppContext& app, Invocation& invocation) {
  with_note_window(app, invocation, &WindowHost::request_close);
}

void minimize_to_tray_command(AppContext& app, Invocation& invocation) {
  if (app.windows->exists("main")) app.windows->hide("main");
  invocation.responder.resolve(nullptr);
}

}  // namespace varu
