#pragma once
// A Dialogs double: file dialogs answer a preset choice (cancel by default)
// at once; message boxes and questions are recorded and answered at once
// (questions with `answer`).
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/api/dialogs.h"

namespace varu::testing {

class FakeDialogs : public Dialogs {
 public:
  std::optional<std::string> chosen_path;  // nullopt: the user cancels
  bool drop_answers = false;               // a dialog that cannot be shown
  bool answer = false;                     // the answer to every question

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
  void show_message(const MessageRequest& request, std::function<void()> closed) override {
    {
      std::lock_guard lock(mutex_);
      messages_.push_back(request.text);
    }
    if (closed) closed();
  }
  void ask(const MessageRequest& request, std::function<void(bool)> answered) override {
    {
      std::lock_guard lock(mutex_);
      questions_.push_back(request);
    }
    if (answered) answered(answer);
  }

  std::vector<FileDialogRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<MessageRequest> questions() {
    std::lock_guard lock(mutex_);
    return questions_;
  }

 private:
  std::mutex mutex_;
  std::vector<FileDialogRequest> requests_;
  std::vector<std::string> messages_;
  std::vector<MessageRequest> questions_;
};

}  // namespace varu::testing
