#include "src/lib/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include <cerrno>

#include "host/base/os_error.h"
#include "host/base/unique_fd.h"
#include "host/base/utf8_text.h"
#include "host/runtime/main_loop.h"

namespace varu {

FileDialogRequest backup_export_request() {
  return {FileDialogRequest::Kind::Save, "备份便签数据", "varu-notes-backup.json", "JSON 文件", {"json"}, {}};
}

FileDialogRequest note_export_request(std::int64_t note_id) {
  return {FileDialogRequest::Kind::Save, "导出便签", "note-" + std::to_string(note_id) + ".txt", "文本文件", {"txt"}, {}};
}

FileDialogRequest backup_import_request() {
  return {FileDialogRequest::Kind::OpenFile, "恢复便签数据", "", "JSON 文件", {"json"}, {}};
}

// Shared by every copy of one sender; the last copy to go closes a channel
// that got no answer.
struct DialogAnswerChannel::SendingEnd {
  explicit SendingEnd(std::shared_ptr<State> s) : state(std::move(s)) {}
  SendingEnd(const SendingEnd&) = delete;
  SendingEnd& operator=(const SendingEnd&) = delete;
  std::shared_ptr<State> state;

  void deliver(bool closed, std::optional<std::string> path) {
    {
      std::lock_guard lock(state->mutex);
      if (state->done) return;
      state->done = true;
      state->received = {closed, std::move(path)};
    }
    state->changed.notify_all();
  }
  ~SendingEnd() { deliver(true, std::nullopt); }
};

DialogAnswerChannel::DialogAnswerChannel() : state_(std::make_shared<State>()) {}

FileDialogAnswer DialogAnswerChannel::sender() {
  auto end = std::make_shared<SendingEnd>(state_);
  return [end](std::optional<std::string> path) { end->deliver(false, std::move(path)); };
}

DialogAnswerChannel::Received DialogAnswerChannel::receive() {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return state_->done; });
  return state_->received;
}

DialogAnswerChannel::Received ask_for_file(Dialogs* dialogs, FileDialogRequest request) {
  DialogAnswerChannel channel;
  if (dialogs) {
    // The sender lives only inside the posted work: dropped there (by the
    // dialogs, or with the work when the loop cannot take it) it closes the channel.
    post_to_main([dialogs, request = std::move(request), send = channel.sender()]() mutable {
      dialogs->show_file_dialog(request, std::move(send));
    });
  } else {
    channel.sender();  // made and dropped at once: the channel is closed
  }
  return channel.receive();
}

namespace {

std::optional<int> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

}  // namespace

namespace {

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  std::string path_;
};

std::optional<int> write_parts(int fd, std::string_view prefix, std::string_view content) {
  if (auto error = write_all(fd, prefix)) return error;
  return write_all(fd, content);
}

// Writes straight into a file that is no regular file (a device, a pipe):
// there is nothing to keep whole there, and renaming over it would replace it.
std::optional<std::string> write_in_place(const std::string& path, std::string_view prefix, std::string_view content) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!fd) return os_error_text(errno);
  if (auto error = write_parts(fd.get(), prefix, content)) return os_error_text(*error);
  if (fd.reset() != 0) return os_error_text(errno);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> write_file(const std::string& path, std::string_view prefix, std::string_view content) {
  // A link chosen in the dialog stays a link: the file it names is replaced.
  std::string target = path;
  if (std::unique_ptr<char, decltype(&std::free)> resolved{::realpath(path.c_str(), nullptr), &std::free})
    target = resolved.get();
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return os_error_text(EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) return write_in_place(target, prefix, content);

  // The bytes go to a file of their own beside the target and replace it only
  // once every one of them is on the disk, so a failure at any step leaves an
  // existing file as it was.
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  std::string name = (folder == "/" ? "" : folder) + "/.varu-notes-XXXXXX";
  UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd) return os_error_text(errno);
  TemporaryFile temporary(name);
  // mkostemp makes the file 0600; a file replaced keeps its own mode, and
  // its owner where this process may give it (as root may).
  if (exists) {
    if (::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
      // not permitted: the file becomes this user's, as any new file would
    }
    if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) return os_error_text(errno);
  }
  if (auto error = write_parts(fd.get(), prefix, content)) return os_error_text(*error);
  if (::fsync(fd.get()) != 0) return os_error_text(errno);
  if (fd.reset() != 0) return os_error_text(errno);
  if (::rename(temporary.path().c_str(), target.c_str()) != 0) return os_error_text(errno);
  temporary.keep();
  // The rename itself reaches the disk with the folder's entry.
  if (UniqueFd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}) ::fsync(dir.get());
  return std::nullopt;
}

TextFile read_text_file(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {{}, os_error_text(errno)};
  // Read straight into the text, sized by the file's length when it has one;
  // it grows past that for a file that grows meanwhile or tells no size.
  struct stat info {};
  std::size_t expected = 0;
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    expected = static_cast<std::size_t>(info.st_size);
  std::string bytes(expected + 1, '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2 + 65536);
    const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {{}, os_error_text(errno)};
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  if (!is_valid_utf8(bytes)) return {{}, kNotUtf8Text};
  return {std::move(bytes), std::nullopt};
}

}  // namespace varu
