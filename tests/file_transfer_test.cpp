/*
 * Tests the note export, backup and import commands by running each on a worker thread while the
 * test thread acquires the GLib default main context and iterates it until the command's single
 * answer arrives. ScriptedDialogs records each file dialog request and posts its scripted choice
 * back through post_to_main, so answers reach the command from the loop. A table of cases checks
 * the answer, the chosen file's bytes afterwards and the one dialog shown. Further tests cover
 * file system errors, rejected arguments, a missing dialogs facility and the answer channel's
 * close rule.
 */
#include "src/lib/file_transfer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/main_loop.h"
#include "src/lib/commands.h"
#include "tests/desktop_entry_launch.h"

namespace varu {
namespace {

using testing::TempDir;

// Plays the user: answers each dialog on the event-loop thread a little
// later, as a real one would, or drops the answer unsent.
class ScriptedDialogs final : public Dialogs {
 public:
  // Cancel answers nullopt and Choose answers path; Drop never calls the answer, and the cases
  // expect the command then to report a closed channel.
  enum class Act { Cancel, Choose, Drop };
  Act act = Act::Cancel;
  std::string path;
  std::vector<FileDialogRequest> requests;
  bool shown_on_main_thread = true;

  void show_file_dialog(const FileDialogRequest& request, FileDialogAnswer answer) override {
    requests.push_back(request);
    // Stays false once any dialog was shown off the main thread, and is checked once after all
    // cases.
    shown_on_main_thread = shown_on_main_thread && on_main_thread();
    if (act == Act::Drop) return;
    std::optional<std::string> choice;
    if (act == Act::Choose) choice = path;
    post_to_main([answer = std::move(answer), choice] { answer(choice); });
  }
  void show_message(const MessageRequest&, std::function<void()>) override {}
  void ask(const MessageRequest&, std::function<void(bool)>) override {}
};

using Command = void (*)(AppContext&, Invocation&);

class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Marks this test thread as the main one, which the on_main_thread check in ScriptedDialogs
    // relies on.
    mark_main_thread();
    // Owned by this thread throughout, as a running main loop owns it, so that
    // work posted from the worker waits for this thread.
    ASSERT_TRUE(g_main_context_acquire(nullptr));
    app.dialogs = &dialogs;
  }
  void TearDown() override { g_main_context_release(nullptr); }

  // Runs the command on a worker, as the task runtime would, while this
  // thread serves as the event loop.
  Outcome call(Command command, const char* name, InvocationBody body) {
    // Atomic because the responder runs on whichever thread answers while this thread reads the
    // count in its loop.
    std::atomic<int> answers{0};
    Outcome outcome{false, nullptr};
    std::thread worker([&] {
      Invocation invocation{name, std::move(body), Responder([&](Outcome o) {
                              outcome = std::move(o);
                              ++answers;
                              // Wakes the blocking iteration below so the loop re-checks the count
                              // even when no other source is ready.
                              g_main_context_wakeup(nullptr);
                            }),
                            "main"};
      command(app, invocation);
    });
    while (answers.load() == 0) g_main_context_iteration(nullptr, TRUE);
    worker.join();
    // Checked after join, so a second answer given before the worker ended is counted.
    EXPECT_EQ(answers.load(), 1);
    return outcome;
  }

  TempDir temp;
  ScriptedDialogs dialogs;
  AppContext app;
};

const std::string kBom = "\xEF\xBB\xBF";

struct ExpectedDialog {
  FileDialogRequest::Kind kind;
  std::string title, default_name, filter_label;
  std::vector<std::string> extensions;
};

// The note's default file name comes from noteId 42, and the open dialog proposes no name.
const ExpectedDialog kBackupSave{FileDialogRequest::Kind::Save, "备份便签数据", "varu-notes-backup.json", "JSON 文件", {"json"}};
const ExpectedDialog kNote42Save{FileDialogRequest::Kind::Save, "导出便签", "note-42.txt", "文本文件", {"txt"}};
const ExpectedDialog kBackupOpen{FileDialogRequest::Kind::OpenFile, "恢复便签数据", "", "JSON 文件", {"json"}};

TEST_F(FileCommandsTest, DialogAnswersAndFileContents) {
  // Mixes \n and \r\n with non-ASCII text, so a write or read that changes any byte shows.
  const std::string backup = "{\n  \"version\": 1,\r\n  \"notes\": [\"瓦鲁\"]\n}";
  // Each case scripts the dialog, optionally seeds the chosen file, then checks the answer and the
  // file. The invalid UTF-8 import gets a RawBytes body and still shows its dialog, so
  // import_notes reads no arguments. The BOM case expects the imported text to keep the BOM as
  // U+FEFF.
  const struct Case {
    const char* name;
    Command command;
    const char* command_name;
    Json args;
    ScriptedDialogs::Act act;
    std::optional<std::string> existing;  // the chosen file's bytes before the call
    bool ok;
    Json answer;
    std::optional<std::string> after;  // the file's bytes after; nothing: it does not exist
    ExpectedDialog dialog;
  } cases[] = {
      {"cancelled backup leaves the file alone", export_all_notes_command, "export_all_notes", Json{{"notesJson", backup}},
       ScriptedDialogs::Act::Cancel, "old", true, nullptr, "old", kBackupSave},
      {"cancelled note export", export_note_to_file_command, "export_note_to_file",
       Json{{"noteId", 42}, {"content", "x"}}, ScriptedDialogs::Act::Cancel, std::nullopt, true, nullptr, std::nullopt,
       kNote42Save},
      {"cancelled import", import_notes_command, "import_notes", Json::object(), ScriptedDialogs::Act::Cancel,
       std::nullopt, true, "", std::nullopt, kBackupOpen},
      {"backup written byte for byte without a BOM", export_all_notes_command, "export_all_notes",
       Json{{"notesJson", backup}}, ScriptedDialogs::Act::Choose, std::nullopt, true, nullptr, backup, kBackupSave},
      {"note written after a BOM", export_note_to_file_command, "export_note_to_file",
       Json{{"noteId", 42}, {"content", "创建时间\nbody"}}, ScriptedDialogs::Act::Choose, std::nullopt, true, nullptr,
       kBom + "创建时间\nbody", kNote42Save},
      {"longer old file fully replaced", export_all_notes_command, "export_all_notes", Json{{"notesJson", "{}"}},
       ScriptedDialogs::Act::Choose, std::string(10000, 'x'), true, nullptr, "{}", kBackupSave},
      {"import answers the text unchanged", import_notes_command, "import_notes", Json::object(),
       ScriptedDialogs::Act::Choose, backup, true, backup, backup, kBackupOpen},
      {"empty file imports as empty text", import_notes_command, "import_notes", Json::object(),
       ScriptedDialogs::Act::Choose, "", true, "", "", kBackupOpen},
      {"BOM kept as U+FEFF", import_notes_command, "import_notes", Json::object(), ScriptedDialogs::Act::Choose,
       kBom + "{}", true, "\uFEFF{}", kBom + "{}", kBackupOpen},
      {"not UTF-8", import_notes_command, "import_notes", RawBytes{1, 2, 3}, ScriptedDialogs::Act::Choose,
       std::string("{\"a\":\"\xC3\x28\"}"), false, "stream did not contain valid UTF-8",
       std::string("{\"a\":\"\xC3\x28\"}"), kBackupOpen},
      {"NUL bytes are still UTF-8", import_notes_command, "import_notes", Json::object(), ScriptedDialogs::Act::Choose,
       std::string("a\0b", 3), true, std::string("a\0b", 3), std::string("a\0b", 3), kBackupOpen},
      {"missing file", import_notes_command, "import_notes", Json::object(), ScriptedDialogs::Act::Choose,
       std::nullopt, false, "No such file or directory (os error 2)", std::nullopt, kBackupOpen},
      {"dialog dropped: backup", export_all_notes_command, "export_all_notes", Json{{"notesJson", backup}},
       ScriptedDialogs::Act::Drop, std::nullopt, false, "receiving on a closed channel", std::nullopt, kBackupSave},
      {"dialog dropped: note", export_note_to_file_command, "export_note_to_file",
       Json{{"noteId", 42}, {"content", "x"}}, ScriptedDialogs::Act::Drop, "old", false,
       "receiving on a closed channel", "old", kNote42Save},
      {"dialog dropped: import", import_notes_command, "import_notes", Json::object(), ScriptedDialogs::Act::Drop,
       std::nullopt, false, "receiving on a closed channel", std::nullopt, kBackupOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = temp.path() / "chosen.json";
    std::filesystem::remove(file);
    // Written in binary mode so the seeded bytes, including the 10000-byte file the backup must
    // fully replace, reach disk unchanged.
    if (c.existing) std::ofstream(file, std::ios::binary) << *c.existing;
    dialogs.requests.clear();
    dialogs.act = c.act;
    // Set for every case but only answered under Choose.
    dialogs.path = file.string();

    const auto outcome = call(c.command, c.command_name, c.args);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.value, c.answer);
    // No expected contents means the file must not exist afterwards, so a cancelled or dropped
    // export creates nothing.
    if (c.after)
      EXPECT_EQ(testing::read_bytes(file), *c.after);
    else
      EXPECT_FALSE(std::filesystem::exists(file));

    // Exactly one dialog per case, including the failing ones.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const auto& shown = dialogs.requests[0];
    EXPECT_EQ(shown.kind, c.dialog.kind);
    EXPECT_EQ(shown.title, c.dialog.title);
    EXPECT_EQ(shown.default_name, c.dialog.default_name);
    EXPECT_EQ(shown.filter_label, c.dialog.filter_label);
    EXPECT_EQ(shown.extensions, c.dialog.extensions);
  }
  EXPECT_TRUE(dialogs.shown_on_main_thread);
}

// Each path makes the real file system fail: writing to /dev/full reports no space, a missing
// parent folder reports no such file, and reading the temp folder itself reports a directory. The
// answer carries the OS message with its error number.
TEST_F(FileCommandsTest, FileSystemFailuresAreReported) {
  dialogs.act = ScriptedDialogs::Act::Choose;
  const struct {
    Command command;
    const char* command_name;
    Json args;
    std::string path;
    std::string failure;
  } cases[] = {
      {export_all_notes_command, "export_all_notes", Json{{"notesJson", "{}"}}, "/dev/full",
       "No space left on device (os error 28)"},
      {export_note_to_file_command, "export_note_to_file", Json{{"noteId", 1}, {"content", ""}}, "/dev/full",
       "No space left on device (os error 28)"},
      {export_all_notes_command, "export_all_notes", Json{{"notesJson", "{}"}}, (temp.path() / "no" / "x.json").string(),
       "No such file or directory (os error 2)"},
      {import_notes_command, "import_notes", Json::object(), temp.path().string(), "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    dialogs.path = c.path;
    const auto outcome = call(c.command, c.command_name, c.args);
    EXPECT_FALSE(outcome.ok) << c.path;
    EXPECT_EQ(outcome.value, c.failure) << c.path;
  }
}

// A string noteId fails type checking, and a RawBytes body without notesJson fails too; neither
// opens a dialog, so arguments are checked before any dialog.
TEST_F(FileCommandsTest, BadArgumentsOpenNoDialog) {
  const auto outcome = call(export_note_to_file_command, "export_note_to_file", Json{{"noteId", "42"}, {"content", "x"}});
  EXPECT_EQ(outcome.value,
            "invalid args `noteId` for command `export_note_to_file`: invalid type: string \"42\", expected i64");
  const auto missing = call(export_all_notes_command, "export_all_notes", RawBytes{'{', '}'});
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(FileCommandsTest, NoDialogsFacilityClosesTheChannel) {
  // Without a dialogs facility, the import answers the same closed-channel text as a dropped
  // dialog.
  app.dialogs = nullptr;
  EXPECT_EQ(call(import_notes_command, "import_notes", Json::object()).value, "receiving on a closed channel");
}

TEST(DialogAnswerChannel, ClosesOnlyWhenTheLastCopyOfTheSenderGoes) {
  DialogAnswerChannel channel;
  auto sender = channel.sender();
  auto copy = sender;
  // Dropping the original leaves one copy alive, so the channel must stay open and receive the
  // path the copy sends later from another thread.
  sender = nullptr;
  std::thread later([copy = std::move(copy)]() mutable { copy(std::string("/picked")); });
  const auto received = channel.receive();
  later.join();
  EXPECT_FALSE(received.closed);
  EXPECT_EQ(received.path, "/picked");
}

}  // namespace
}  // namespace varu
