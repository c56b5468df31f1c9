#pragma once
// Dialogs on GTK: GtkFileChooserNative (a desktop portal where one runs, else
// GTK's own chooser) transient for and modal on the window that asked, the
// application's other windows usable while one is open; message boxes and
// questions as GtkMessageDialogs, modal on the window that asked for them.
#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "host/api/dialogs.h"

namespace varu {

class GtkDialogs final : public Dialogs {
 public:
  // Finds a window by its label, for a dialog's owner; nothing when there is none.
  using WindowLookup = std::function<GtkWindow*(const std::string& label)>;

  explicit GtkDialogs(std::string product_name, WindowLookup windows = {})
      : product_name_(std::move(product_name)), windows_(std::move(windows)) {}

  // All are called on the event-loop thread, show their dialog and return at
  // once; the callback runs there when it closes. Called on another thread
  // they show nothing and drop the callback uncalled.
  void show_file_dialog(const FileDialogRequest& request, FileDialogAnswer answer) override;
  void show_message(const MessageRequest& request, std::function<void()> closed) override;
  void ask(const MessageRequest& request, std::function<void(bool)> answered) override;

 private:
  GtkWidget* message_box(const MessageRequest& request, bool question) const;

  std::string product_name_;
  WindowLookup windows_;
};

}  // namespace varu
