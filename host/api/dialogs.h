#pragma once
// System file dialogs, the message box and the OK/Cancel question.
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
  std::string owner;  // label of the window that asked; the dialog is modal on it. Empty or unknown: none
};

// Called once with the chosen path, or nothing when the user cancels. A
// dialog that cannot be shown drops the callback uncalled.
using FileDialogAnswer = std::function<void(std::optional<std::string>)>;

// A message box or a question. Its first line is the primary text, the lines
// after it the secondary text.
struct MessageRequest {
  std::string text;
  std::string ok_label;      // empty: the toolkit's own
  std::string cancel_label;  // questions only; empty: the toolkit's own
  std::string owner;         // label of the window it belongs to; empty or unknown: none
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Called on the event-loop thread; returns at once. The dialog is modal on
  // its owner window only; the application's other windows stay usable.
  virtual void show_file_dialog(const FileDialogRequest& request, FileDialogAnswer answer) = 0;
  // A message box titled with the product name; `closed` runs when dismissed.
  virtual void show_message(const MessageRequest& request, std::function<void()> closed) = 0;
  // The same box with OK and Cancel; `answered` gets true for OK only, false
  // for Cancel, Escape or a closed box.
  virtual void ask(const MessageRequest& request, std::function<void(bool)> answered) = 0;
};

}  // namespace varu
