#include "src/lib/commands.h"

namespace varu {

void export_all_notes_command(AppContext&, Invocation& invocation) {
  invocation.responder.reject("export_all_notes is not available yet");
}
void export_note_to_file_command(AppContext&, Invocation& invocation) {
  invocation.responder.reject("export_note_to_file is not available yet");
}
void import_notes_command(AppContext&, Invocation& invocation) {
  invocation.responder.reject("import_notes is not available yet");
}

}  // namespace varu
