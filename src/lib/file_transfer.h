#pragma once
// Moving a page's text to and from a file the user picks in a file dialog.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/api/dialogs.h"

namespace varu {

inline constexpr const char* kClosedChannelText = "receiving on a closed channel";
inline constexpr const char* kNotUtf8Text = "stream did not contain valid UTF-8";

FileDialogRequest backup_export_request();
FileDialogRequest note_export_request(std::int64_t note_id);
FileDialogRequest backup_import_request();

// Carries at most one dialog answer from the event-loop thread to one waiting
// worker. The sending end is a FileDialogAnswer; once every copy of it is gone
// without having been called, the channel is closed and the waiter wakes.
class DialogAnswerChannel {
 public:
  struct Received {
    bool closed = false;
    std::optional<std::string> path;  // nothing when the user cancelled
  };

  DialogAnswerChannel();
  // Hand this to the dialog; call it once.
  FileDialogAnswer sender();
  // Blocks until the answer arrives or the channel closes.
  Received receive();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    Received received;
  };
  struct SendingEnd;
  std::shared_ptr<State> state_;
};

// Posts the request to the event-loop thread, where `dialogs` shows it, and
// waits for the answer. A missing dialogs facility or an event loop that has
// ended closes the channel.
DialogAnswerChannel::Received ask_for_file(Dialogs* dialogs, FileDialogRequest request);

// Writes `prefix`, then `content`, to a temporary file beside `path`, flushes
// it to the disk and renames it over `path`: the file is replaced only when
// whole, keeping the mode it had (a new file is 0600). A failure removes the
// temporary file, leaves an existing file as it was and is answered as its
// text; nothing answers success. A device or pipe is written in place.
std::optional<std::string> write_file(const std::string& path, std::string_view prefix, std::string_view content);

struct TextFile {
  std::string text;
  std::optional<std::string> failure;
};

// The whole file as UTF-8 text, a leading byte-order mark kept.
TextFile read_text_file(const std::string& path);

}  // namespace varu
