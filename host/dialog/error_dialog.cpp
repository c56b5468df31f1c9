/*
 * Builds a modal error box with no owner window. It is used in two ways: run_error_dialog blocks
 * on it and can first set up GTK, while show_error_dialog returns at once and reports the answer
 * through a callback. Both use the same error_dialog builder.
 */
#include "host/dialog/error_dialog.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace varu {
namespace {

GtkWidget* error_dialog(const std::string& title, const std::string& text, const std::string& ok_label = {}) {
  // An empty label uses the toolkit's OK button; otherwise the custom button added below answers
  // GTK_RESPONSE_OK.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             ok_label.empty() ? GTK_BUTTONS_OK : GTK_BUTTONS_NONE, "%s", text.c_str());
  if (!ok_label.empty()) gtk_dialog_add_button(GTK_DIALOG(dialog), ok_label.c_str(), GTK_RESPONSE_OK);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // Without an owner window it would easily end up behind other windows.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  return dialog;
}

}  // namespace

bool run_error_dialog(const std::string& title, const std::string& text) {
  // GTK is set up only when no display is open yet; when that fails too, nothing is shown.
  if (!gdk_display_get_default() && !gtk_init_check(nullptr, nullptr)) return false;
  GtkWidget* dialog = error_dialog(title, text);
  gtk_window_present(GTK_WINDOW(dialog));
  // gtk_dialog_run turns the main loop itself until the box is answered.
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Let the display see the window go before the process ends.
  gdk_display_flush(gdk_display_get_default());
  return true;
}

void show_error_dialog(const std::string& title, const std::string& text, std::function<void()> closed,
                       const std::string& ok_label) {
  GtkWidget* dialog = error_dialog(title, text, ok_label);
  // The callback lives on the heap for the signal. The destroy notifier deletes it when the
  // handler goes with the dialog, so a box destroyed without a response drops `closed` uncalled.
  auto pending = std::make_unique<std::function<void()>>(std::move(closed));
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* self, gint, gpointer data) {
        // Taking the function out makes it run at most once. The box is destroyed before the
        // function runs.
        auto closed = std::exchange(*static_cast<std::function<void()>*>(data), nullptr);
        gtk_widget_destroy(GTK_WIDGET(self));
        if (closed) closed();
      }),
      pending.release(), [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
      GConnectFlags{});
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace varu
