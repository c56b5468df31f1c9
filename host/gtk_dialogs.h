#pragma once
// Dialogs on GTK: GtkFileChooserNative (a desktop portal where one runs, else
// GTK's own chooser) and GtkMessageDialog, all without an owner window and
// non-modal, so the application's windows stay usable while one is open.
#include <string>

#include "host/dialogs.h"

namespace varu {

class GtkDialogs final : public Dialogs {
 public:
  explicit GtkDialogs(std::string product_name) : product_name_(std::move(product_name)) {}

  // Both are called on the event-loop thread, show their dialog and return at
  // once; the callback runs there when it closes. Called on another thread
  // they show nothing and drop the callback uncalled.
  void show_file_dialog(const FileDialogRequest& request, FileDialogAnswer answer) override;
  void show_message(const std::string& text, std::function<void()> closed) override;

 private:
  std::string product_name_;
};

}  // namespace varu
