#include <string_view>

#include "host/base/utf8_text.h"
#include "host/ipc/read_argument.h"
#include "src/lib/commands.h"
#include "src/lib/file_transfer.h"

namespace varu {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The dialog belongs to the window whose page asked for it.
FileDialogRequest owned_by(const Invocation& invocation, FileDialogRequest request) {
  request.owner = invocation.window_label;
  return request;
}

// Asks for a file to save into and writes `prefix` and `content` there.
void save_through_dialog(AppContext& app, Invocation& invocation, FileDialogRequest request,
                         std::string_view prefix, const std::string& content) {
  const auto choice = ask_for_file(app.dialogs, owned_by(invocation, std::move(request)));
  if (choice.closed) return invocation.responder.reject(kClosedChannelText);
  if (choice.path) {
    if (auto failure = write_file(*choice.path, prefix, content)) return invocation.responder.reject(*failure);
  }
  invocation.responder.resolve(nullptr);
}

}  // namespace

void export_all_notes_command(AppContext& app, Invocation& invocation) {
  ArgumentReader args(invocation);
  const auto notes_json = args.string("notesJson");
  if (!args.ok()) return invocation.responder.reject(args.error());
  save_through_dialog(app, invocation, backup_export_request(), {}, *notes_json);
}

void export_note_to_file_command(AppContext& app, Invocation& invocation) {
  ArgumentReader args(invocation);
  const auto note_id = args.i64("noteId");
  const auto content = args.string("content");
  if (!args.ok()) return invocation.responder.reject(args.error());
  save_through_dialog(app, invocation, note_export_request(*note_id), kUtf8ByteOrderMark, *content);
}

void import_notes_command(AppContext& app, Invocation& invocation) {
  const auto choice = ask_for_file(app.dialogs, owned_by(invocation, backup_import_request()));
  if (choice.closed) return invocation.responder.reject(kClosedChannelText);
  if (!choice.path) return invocation.responder.resolve("");
  auto file = read_text_file(*choice.path);
  if (file.failure) return invocation.responder.reject(*file.failure);
  // A backup runs to megabytes: its JSON string is written straight from the
  // bytes read, with no Json value or second copy made of them first.
  std::string answer;
  answer.reserve(file.text.size() + file.text.size() / 8 + 2);
  append_json_string(answer, file.text);
  file.text = std::string();
  invocation.responder.resolve_json(std::move(answer));
}

}  // namespace varu
