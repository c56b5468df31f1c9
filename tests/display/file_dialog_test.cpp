// The real file chooser, shown by export_all_notes on the window that asked
// and accepted by a keystroke, writes the backup where the user pointed it. Needs an X display
// (run under xvfb-run); with no desktop portal GTK shows its own dialog.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/dialog/gtk_dialogs.h"
#include "host/runtime/log_sink.h"
#include "host/runtime/main_loop.h"
#include "src/lib/commands.h"
#include "tests/support/desktop_entry_launch.h"

namespace varu {
namespace {

using Clock = std::chrono::steady_clock;

// Runs the event loop until `done` holds or the time runs out.
template <typename Pred>
bool iterate_until(Pred done, std::chrono::seconds limit = std::chrono::seconds(30)) {
  // Checks done before each pass. Each pass runs one non-blocking loop iteration and then sleeps 5
  // ms to avoid spinning. Returns false once the limit passes with done still false.
  const auto give_up = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > give_up) return false;
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Returns the last mapped file chooser among the toplevels. Only the list is freed; it does not
// own the windows.
GtkWindow* mapped_file_chooser() {
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it; it = it->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data)))
      found = GTK_WINDOW(it->data);
  g_list_free(windows);
  return found;
}

// Delivers a press and release of `keyval` to the window as the X server
// would. Xvfb has no window manager to give the window the input focus, so
// keys faked at the X server level would not reach it.
void press_key(GtkWindow* window, guint keyval) {
  GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(window));
  GdkKeymapKey* keys = nullptr;
  gint n_keys = 0;
  // Looks up a hardware keycode for the keyval on this display's keymap. The first entry is used,
  // or 0 when the keymap has none.
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(target)), keyval, &keys,
                                    &n_keys);
  const guint16 keycode = n_keys > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> event(gdk_event_new(type), gdk_event_free);
    // The event holds its own reference to the window, which gdk_event_free drops.
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    // Gives the event the seat's keyboard as its device, as a real key event has.
    gdk_event_set_device(event.get(), gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(target))));
    // Delivered synchronously, press before release, to the window's widgets.
    gtk_main_do_event(event.get());
  }
}

TEST(FileDialogXvfb, BackupIsSavedThroughTheRealChooser) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  // Set before gtk_init_check so that GTK's own chooser is used, which appears in this process's
  // toplevel list.
  g_setenv("GTK_USE_PORTAL", "0", TRUE);
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  mark_main_thread();
  // Owned by this thread throughout, as a running main loop owns it, so that
  // work posted from the worker waits for this thread.
  ASSERT_TRUE(g_main_context_acquire(nullptr));

  testing::TempDir temp;
  // The panel asks; a note window stands beside it.
  GtkWindow* panel = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* note = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_widget_show(GTK_WIDGET(panel));
  gtk_widget_show(GTK_WIDGET(note));
  // Maps window labels to windows: "main" to the panel, "note-1" to the note, and anything else to
  // null.
  GtkDialogs dialogs("Varu Notes", [&](const std::string& label) {
    return label == "main" ? panel : label == "note-1" ? note : nullptr;
  });
  AppContext app;
  app.dialogs = &dialogs;
  const std::string backup = "{\n  \"version\": 1,\n  \"notes\": []\n}";

  std::atomic<bool> answered{false};
  Outcome outcome{false, nullptr};
  // The command waits for the dialog's answer, so it runs on a worker while this thread iterates
  // the loop that shows and drives the dialog.
  std::thread worker([&] {
    Invocation invocation{"export_all_notes", Json{{"notesJson", backup}}, Responder([&](Outcome o) {
                            outcome = std::move(o);
                            answered = true;
                          }),
                          "main"};
    export_all_notes_command(app, invocation);
  });

  GtkWindow* chooser = nullptr;
  const bool shown = iterate_until([&] { return (chooser = mapped_file_chooser()) != nullptr; });
  if (!shown) {
    ADD_FAILURE() << "the file chooser never appeared";
    // Detached rather than joined, since the command may never return with its dialog unanswered.
    worker.detach();
    return;
  }
  EXPECT_STREQ(gtk_window_get_title(chooser), "备份便签数据");
  // Above the window that asked and modal on it alone: its grab leaves the
  // note window usable.
  EXPECT_TRUE(gtk_window_get_modal(chooser));
  EXPECT_EQ(gtk_window_get_transient_for(chooser), panel);
  EXPECT_EQ(gtk_window_get_group(chooser), gtk_window_get_group(panel));
  // The grab sits in the panel's window group only, so the note's group has none.
  EXPECT_EQ(gtk_window_group_get_current_grab(gtk_window_get_group(panel)), GTK_WIDGET(chooser));
  EXPECT_EQ(gtk_window_group_get_current_grab(gtk_window_get_group(note)), nullptr);
  auto* file_chooser = GTK_FILE_CHOOSER(chooser);
  EXPECT_EQ(gtk_file_chooser_get_action(file_chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(file_chooser));
  GCharPtr name(gtk_file_chooser_get_current_name(file_chooser));
  EXPECT_STREQ(name.get(), "varu-notes-backup.json");
  GtkFileFilter* filter = gtk_file_chooser_get_filter(file_chooser);
  ASSERT_NE(filter, nullptr);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "JSON 文件");

  // Point it at our folder, then accept with Enter in the name field, which
  // has the focus, as a user would.
  ASSERT_TRUE(gtk_file_chooser_set_current_folder(file_chooser, temp.path().c_str()));
  // The always-false condition just runs the loop for one second.
  iterate_until([] { return false; }, std::chrono::seconds(1));  // let the folder load
  GtkWidget* focus = gtk_window_get_focus(chooser);
  // Return is sent to the focused name entry, which accepts the dialog.
  ASSERT_TRUE(GTK_IS_ENTRY(focus));
  press_key(chooser, GDK_KEY_Return);

  const bool done = iterate_until([&] { return answered.load(); });
  if (!done) {
    // Cancel it, so the waiting command ends and the test can report.
    if (GtkWindow* still_open = mapped_file_chooser()) gtk_dialog_response(GTK_DIALOG(still_open), GTK_RESPONSE_CANCEL);
    iterate_until([&] { return answered.load(); }, std::chrono::seconds(5));
  }
  // Joined before any assert can return, so the worker never outlives the locals it writes.
  worker.join();
  ASSERT_TRUE(done) << "the chooser was not accepted";
  EXPECT_TRUE(outcome.ok) << dump_json(outcome.value);
  EXPECT_EQ(outcome.value, nullptr);
  // The file must hold exactly the backup text, under the suggested name in the chosen folder.
  EXPECT_EQ(testing::read_bytes(temp.path() / "varu-notes-backup.json"), backup);
  EXPECT_EQ(mapped_file_chooser(), nullptr);
  gtk_widget_destroy(GTK_WIDGET(note));
  gtk_widget_destroy(GTK_WIDGET(panel));
  // Releases the context acquired at the start.
  g_main_context_release(nullptr);
}

TEST(FileDialogXvfb, MessageBoxIsTitledWithTheProductNameAndReportsItsClosing) {
  if (!g_getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  mark_main_thread();
  char folder[] = "/tmp/varu-log-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  LogSink sink;
  // open must give a false result for the test to go on.
  ASSERT_FALSE(LogSink::open(sink, LogSinkSettings{folder, "Varu Notes.log", 40000, false}));
  // Routes show_message's debug line into this sink, and is reset right after, so no other code
  // writes into it.
  set_global_log(&sink);
  GtkDialogs dialogs("Varu Notes");
  int closed = 0;
  MessageRequest request;
  request.text = "数据库无法打开";
  // No owner is set, and the box is checked below to be non-modal.
  dialogs.show_message(request, [&] { ++closed; });
  set_global_log(nullptr);
  // One debug line names the text shown.
  std::ifstream in(sink.path());
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("][varu::host::dialog][DEBUG] message box: 数据库无法打开\n"), std::string::npos) << log;
  std::filesystem::remove_all(folder);

  GtkWindow* box = nullptr;
  ASSERT_TRUE(iterate_until([&] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it; it = it->next)
      if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data))) box = GTK_WINDOW(it->data);
    g_list_free(windows);
    return box != nullptr;
  }));
  EXPECT_STREQ(gtk_window_get_title(box), "Varu Notes");
  EXPECT_FALSE(gtk_window_get_modal(box));
  gchar* text = nullptr;
  g_object_get(box, "text", &text, nullptr);
  EXPECT_STREQ(text, "数据库无法打开");
  g_free(text);
  // The close callback has not run while the box is open; it must run exactly once, synchronously,
  // on the response.
  EXPECT_EQ(closed, 0);
  gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace varu

namespace varu {
namespace {

// Returns the last mapped message dialog among the toplevels, or null.
GtkMessageDialog* mapped_message_box() {
  GtkMessageDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it; it = it->next)
    if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data))) found = GTK_MESSAGE_DIALOG(it->data);
  g_list_free(windows);
  return found;
}

// Copies a string property out and frees GLib's copy; a null value becomes "", so an unset
// secondary text reads as empty.
std::string string_property(gpointer object, const char* name) {
  gchar* value = nullptr;
  g_object_get(object, name, &value, nullptr);
  std::string out = value ? value : "";
  g_free(value);
  return out;
}

// The labels of the Cancel and OK buttons, those that exist.
std::vector<std::string> button_labels(GtkMessageDialog* box) {
  std::vector<std::string> labels;
  for (gint response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK})
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response))
      labels.emplace_back(gtk_button_get_label(GTK_BUTTON(button)));
  return labels;
}

// The panel's question, on a window standing in for the panel.
class QuestionXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_getenv("DISPLAY")) GTEST_SKIP() << "no X display; run under xvfb-run";
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    mark_main_thread();
    panel_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(panel_, 490, 640);
    gtk_widget_show(GTK_WIDGET(panel_));
  }
  void TearDown() override {
    // Destroys any box still shown before the panel it is transient for.
    if (GtkMessageDialog* box = mapped_message_box()) gtk_widget_destroy(GTK_WIDGET(box));
    if (panel_) gtk_widget_destroy(GTK_WIDGET(panel_));
  }

  // Returns a new GtkDialogs on each call. Its resolver captures this, so it is valid only while
  // the fixture lives, and maps only "main" to the panel.
  GtkDialogs dialogs() {
    return GtkDialogs("Varu Notes", [this](const std::string& label) { return label == "main" ? panel_ : nullptr; });
  }
  static MessageRequest question() {
    MessageRequest request;
    // The text has two lines; the tests expect the first as the primary text and the rest as the
    // secondary text.
    request.text = "确定删除此便签？\n删除的便签将进入回收站，可随时恢复。";
    request.ok_label = "确定";
    request.cancel_label = "取消";
    request.owner = "main";
    return request;
  }

  GtkWindow* panel_ = nullptr;
};

TEST_F(QuestionXvfb, IsAModalBoxOnTheAskingWindowWithTheTextsAndButtonsItWasGiven) {
  GtkDialogs boxes = dialogs();
  std::vector<bool> answers;
  boxes.ask(question(), [&](bool ok) { answers.push_back(ok); });
  GtkMessageDialog* box = nullptr;
  ASSERT_TRUE(iterate_until([&] { return (box = mapped_message_box()) != nullptr; }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "Varu Notes");
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), panel_);
  EXPECT_EQ(string_property(box, "text"), "确定删除此便签？");
  EXPECT_EQ(string_property(box, "secondary-text"), "删除的便签将进入回收站，可随时恢复。");
  EXPECT_EQ(button_labels(box), (std::vector<std::string>{"取消", "确定"}));
  // The keyboard starts on OK.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(box));
  ASSERT_TRUE(GTK_IS_BUTTON(focus));
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(focus)), "确定");
  // Nothing is answered while the box is still open.
  EXPECT_TRUE(answers.empty());
  gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
  // The answer comes synchronously from the response.
  EXPECT_EQ(answers, std::vector<bool>{false});
}

// Of the five ways a question can end, only Return gives true. One GtkDialogs is reused across all
// the cases.
TEST_F(QuestionXvfb, AnswersOnceTrueForOkOnlyWhicheverWayItEnds) {
  struct Case {
    const char* name;
    std::function<void(GtkMessageDialog*)> act;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"Return", [](GtkMessageDialog* box) { press_key(GTK_WINDOW(box), GDK_KEY_Return); }, true},
      {"Escape", [](GtkMessageDialog* box) { press_key(GTK_WINDOW(box), GDK_KEY_Escape); }, false},
      {"the Cancel button", [](GtkMessageDialog* box) { gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL); }, false},
      {"the window manager's close", [](GtkMessageDialog* box) { gtk_window_close(GTK_WINDOW(box)); }, false},
      {"gone unanswered", [](GtkMessageDialog* box) { gtk_widget_destroy(GTK_WIDGET(box)); }, false},
  };
  GtkDialogs boxes = dialogs();
  for (const auto& c : cases) {
    std::vector<bool> answers;
    boxes.ask(question(), [&](bool ok) { answers.push_back(ok); });
    GtkMessageDialog* box = nullptr;
    ASSERT_TRUE(iterate_until([&] { return (box = mapped_message_box()) != nullptr; })) << c.name;
    c.act(box);
    // Waits until both the answer has come and the box is gone.
    ASSERT_TRUE(iterate_until([&] { return !answers.empty() && mapped_message_box() == nullptr; })) << c.name;
    // Twenty more iterations let any second answer arrive before exactly one is required.
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(answers, std::vector<bool>{c.expected}) << c.name;
  }
}

// With an owner but no cancel label, the box is modal on the panel and has the OK button only.
TEST_F(QuestionXvfb, MessageBoxOfAWindowIsModalOnItWithTheGivenButton) {
  GtkDialogs boxes = dialogs();
  MessageRequest request;
  request.text = "成功恢复 3 条便签";
  request.ok_label = "确定";
  request.owner = "main";
  int closed = 0;
  boxes.show_message(request, [&] { ++closed; });
  GtkMessageDialog* box = nullptr;
  ASSERT_TRUE(iterate_until([&] { return (box = mapped_message_box()) != nullptr; }));
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(box)));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), panel_);
  EXPECT_EQ(button_labels(box), (std::vector<std::string>{"确定"}));
  EXPECT_EQ(string_property(box, "secondary-text"), "");
  press_key(GTK_WINDOW(box), GDK_KEY_Return);
  ASSERT_TRUE(iterate_until([&] { return closed == 1; }));
  EXPECT_EQ(mapped_message_box(), nullptr);
}

}  // namespace
}  // namespace varu
