#include "host/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "host/glib_ptr.h"
#include "host/log_sink.h"
#include "host/main_loop.h"

namespace varu {
namespace {

// What an open file chooser carries until the user closes it. The signal
// handler owns it, so when the chooser goes without a response the answer
// is dropped uncalled and the caller learns of it.
struct PendingFileDialog {
  GRef<GtkFileChooserNative> chooser;
  FileDialogAnswer answer;
};

void on_file_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingFileDialog*>(data);
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    GCharPtr filename(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (filename) path = filename.get();
  }
  auto answer = std::exchange(pending->answer, nullptr);
  // Releasing our reference ends the chooser once this signal emission lets
  // go of its own, and with it this handler and `pending`.
  auto chooser = std::move(pending->chooser);
  if (answer) answer(std::move(path));
}

struct PendingMessage {
  std::function<void()> closed;
};

void on_message_response(GtkDialog* dialog, gint, gpointer data) {
  auto closed = std::exchange(static_cast<PendingMessage*>(data)->closed, nullptr);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (closed) closed();
}

}  // namespace

void GtkDialogs::show_file_dialog(const FileDialogRequest& request, FileDialogAnswer answer) {
  if (!on_main_thread()) {
    // GTK may only be used there; dropping the answer tells the caller at once.
    g_critical("file dialog requested off the event-loop thread");
    return;
  }
  const bool save = request.kind == FileDialogRequest::Kind::Save;
  auto chooser = GRef<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      request.title.c_str(), nullptr,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), FALSE);
  auto* file_chooser = GTK_FILE_CHOOSER(chooser.get());

  GtkFileFilter* filter = gtk_file_filter_new();  // floating; the chooser sinks it
  gtk_file_filter_set_name(filter, request.filter_label.c_str());
  for (const auto& extension : request.extensions)
    gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
  gtk_file_chooser_add_filter(file_chooser, filter);

  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
    if (!request.default_name.empty())
      gtk_file_chooser_set_current_name(file_chooser, request.default_name.c_str());
  } else {
    gtk_file_chooser_set_select_multiple(file_chooser, FALSE);
  }

  auto pending = std::make_unique<PendingFileDialog>(PendingFileDialog{chooser, std::move(answer)});
  g_signal_connect_data(chooser.get(), "response", G_CALLBACK(on_file_dialog_response), pending.release(),
                        [](gpointer data, GClosure*) { delete static_cast<PendingFileDialog*>(data); },
                        GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser.get()));
}

void GtkDialogs::show_message(const std::string& text, std::function<void()> closed) {
  if (!on_main_thread()) {
    g_critical("message box requested off the event-loop thread");
    return;
  }
  // The user's own interface text, so a reader of the log (or a test) can
  // tell which message was shown.
  log(LogLevel::Debug, "varu::host::dialog", "message box: " + text);
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GtkDialogFlags{}, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), product_name_.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
  auto pending = std::make_unique<PendingMessage>(PendingMessage{std::move(closed)});
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_message_response), pending.release(),
                        [](gpointer data, GClosure*) { delete static_cast<PendingMessage*>(data); },
                        GConnectFlags{});
  gtk_widget_show_all(dialog);
}

}  // namespace varu
