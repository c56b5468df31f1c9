#pragma once
// A Dialogs double: file dialogs answer a preset choice (cancel by default)
// at once; message boxes are recorded and dismissed at once.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/dialogs.h"

namespace varu::testing {

class FakeDialogs : public Dialogs {
 public:
  std::optional<std::string> chosen_path;  // nullopt: the user cancels
  bool drop_answers = false;               // a dialog that cannot be shown

  void show_file_dialog(const FileDialogRequest& request, FileDialogAnswer answer) override {
    std::optional<std::string> path;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      if (drop_answers) return;
      path = chosen_path;
    }
    answer(path);
  }
  void show_message(const std::string& text, std::function<void()> closed) override {
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(text);
    }
    if (closed) closed();
  }

  std::vector<FileDialogRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::vector<FileDialogRequest> requests_;
  std::vector<std::string> messages_;
};

}  // namespace varu::testing
