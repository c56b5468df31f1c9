#pragma once
// System file dialogs and the message box.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varu {

struct FileDialogRequest {
  enum class Kind { Save, OpenFile } kind = Kind::Save;
  std::string title;
  std::string default_name;  // save dialogs only
  std::string filter_label;
  std::vector<std::string> extensions;  // without the dot
};

// Called once with the chosen path, or nothing when the user cancels. A
// dialog that cannot be shown drops the callback uncalled.
using FileDialogAnswer = std::function<void(std::optional<std::string>)>;

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Called on the event-loop thread; returns at once, the dialog stays non-modal.
  virtual void show_file_dialog(const FileDialogRequest& request, FileDialogAnswer answer) = 0;
  // A message box titled with the product name; `closed` runs when dismissed.
  virtual void show_message(const std::string& text, std::function<void()> closed) = 0;
};

}  // namespace varu
