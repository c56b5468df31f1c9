#include "host/dialog/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "host/base/glib_ptr.h"
#include "host/base/json.h"
#include "host/runtime/log_sink.h"
#include "host/runtime/main_loop.h"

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

// What an open box carries until the user answers it. The signal handler
// owns it; a box that goes without an answer (its owner window destroyed
// with it) still answers: no, or closed.
struct PendingAnswer {
  explicit PendingAnswer(std::function<void(bool)> answer) : answered(std::move(answer)) {}
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;
  ~PendingAnswer() {
    if (answered) answered(false);
  }
  std::function<void(bool)> answered;
};

void on_box_response(GtkDialog* dialog, gint response, gpointer data) {
  auto answered = std::exchange(static_cast<PendingAnswer*>(data)->answered, nullptr);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (answered) answered(response == GTK_RESPONSE_OK);
}

// The first line, and the lines after it.
std::pair<std::string, std::string> split_first_line(const std::string& text) {
  const auto end = text.find('\n');
  if (end == std::string::npos) return {text, {}};
  return {text.substr(0, end), text.substr(end + 1)};
}

}  // namespace

void GtkDialogs::show_file_dialog(const FileDialogRequest& request, FileDialogAnswer answer) {
  if (!on_main_thread()) {
    // GTK may only be used there; dropping the answer tells the caller at once.
    g_critical("file dialog requested off the event-loop thread");
    return;
  }
  const bool save = request.kind == FileDialogRequest::Kind::Save;
  GtkWindow* owner = windows_ && !request.owner.empty() ? windows_(request.owner) : nullptr;
  // Transient for the window that asked, so it stays above it, and modal on
  // that window alone: a window group of its own keeps the dialog's grab from
  // reaching the other windows, which stay usable.
  if (owner && !gtk_window_has_group(owner)) {
    auto group = GRef<GtkWindowGroup>::adopt(gtk_window_group_new());
    gtk_window_group_add_window(group.get(), owner);
  }
  auto chooser = GRef<GtkFileChooserNative>::adopt(gtk_file_chooser_native_new(
      request.title.c_str(), owner,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), owner != nullptr);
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

GtkWidget* GtkDialogs::message_box(const MessageRequest& request, bool question) const {
  GtkWindow* owner = windows_ && !request.owner.empty() ? windows_(request.owner) : nullptr;
  const auto [primary, secondary] = split_first_line(request.text);
  GtkWidget* dialog = gtk_message_dialog_new(owner, GtkDialogFlags{}, question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_NONE, "%s", primary.c_str());
  auto* box = GTK_MESSAGE_DIALOG(dialog);
  if (!secondary.empty()) gtk_message_dialog_format_secondary_text(box, "%s", secondary.c_str());
  // GTK 3 draws no symbol in a message box of its own accord; the image
  // property still shows one.
  GtkWidget* image = gtk_image_new_from_icon_name(question ? "dialog-question-symbolic" : "dialog-information-symbolic",
                                                  GTK_ICON_SIZE_DIALOG);
  gtk_widget_show(image);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(box, image);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_title(GTK_WINDOW(dialog), product_name_.c_str());
  // Modal on the window that asked, above it and centred on it.
  gtk_window_set_modal(GTK_WINDOW(dialog), owner != nullptr);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), owner != nullptr);
  if (owner) gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  // Room around the symbol and the texts (the toolkit leaves them against
  // the title bar), and a width that keeps a short text off the edges.
  GtkWidget* area = gtk_message_dialog_get_message_area(box);
  gtk_widget_set_size_request(area, 280, -1);
  gtk_widget_set_valign(area, GTK_ALIGN_CENTER);
  if (GtkWidget* row = gtk_widget_get_parent(area)) {
    gtk_widget_set_margin_top(row, 18);
    gtk_widget_set_margin_bottom(row, 14);
    gtk_widget_set_margin_start(row, 12);
    gtk_widget_set_margin_end(row, 18);
  }

  const auto label_or = [](const std::string& label, const char* fallback) {
    return label.empty() ? std::string(fallback) : label;
  };
  if (question) gtk_dialog_add_button(GTK_DIALOG(dialog), label_or(request.cancel_label, "_Cancel").c_str(), GTK_RESPONSE_CANCEL);
  GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(dialog), label_or(request.ok_label, "_OK").c_str(), GTK_RESPONSE_OK);
  // Return answers OK, Escape Cancel: the keyboard focus starts on OK, since
  // Return presses the focused button.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_widget_grab_focus(ok);
  return dialog;
}

void GtkDialogs::show_message(const MessageRequest& request, std::function<void()> closed) {
  if (!on_main_thread()) {
    g_critical("message box requested off the event-loop thread");
    return;
  }
  // The user's own interface text, so a reader of the log (or a test) can
  // tell which message was shown.
  log(LogLevel::Debug, "varu::host::dialog", "message box: " + request.text);
  GtkWidget* dialog = message_box(request, false);
  auto pending = std::make_unique<PendingAnswer>([closed = std::move(closed)](bool) {
    if (closed) closed();
  });
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_box_response), pending.release(),
                        [](gpointer data, GClosure*) { delete static_cast<PendingAnswer*>(data); },
                        GConnectFlags{});
  gtk_widget_show(dialog);
}

void GtkDialogs::ask(const MessageRequest& request, std::function<void(bool)> answered) {
  if (!on_main_thread()) {
    g_critical("question requested off the event-loop thread");
    return;
  }
  // Quoted, so a question of several lines stays one line of the log.
  log(LogLevel::Debug, "varu::host::dialog", "question: " + dump_json(Json(request.text)));
  GtkWidget* dialog = message_box(request, true);
  auto pending = std::make_unique<PendingAnswer>([answered = std::move(answered)](bool ok) {
    log(LogLevel::Debug, "varu::host::dialog", ok ? "question answered: OK" : "question answered: Cancel");
    if (answered) answered(ok);
  });
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_box_response), pending.release(),
                        [](gpointer data, GClosure*) { delete static_cast<PendingAnswer*>(data); },
                        GConnectFlags{});
  gtk_widget_show(dialog);
}

}  // namespace varu
