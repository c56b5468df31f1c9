/*
 * Tests the three file commands (backup export, single-note export and import) by running each on
 * a worker thread while the test thread acts as the GLib event loop. A scripted dialog facility
 * stands in for the user. Each case checks the answer, the chosen file's bytes afterwards and the
 * dialog that was requested: its kind, title, default name, filter and owning window. Further
 * tests cover file system errors, replacement that keeps the old file on a failed write and keeps
 * its mode, link and device targets, owner keeping, argument errors and the dialog answer channel.
 * Answers carried as ready-made JSON text are checked against the bytes the JSON writer would
 * give.
 */
#include "src/lib/file_transfer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/runtime/main_loop.h"
#include "src/lib/commands.h"
#include "tests/support/desktop_entry_launch.h"

namespace varu {
namespace {

using testing::TempDir;

// Plays the user: answers each dialog on the event-loop thread a little
// later, as a real one would, or drops the answer unsent.
class ScriptedDialogs final : public Dialogs {
 public:
  // Cancel answers no path, Choose answers `path`, and Drop never answers.
  enum class Act { Cancel, Choose, Drop };
  Act act = Act::Cancel;
  std::string path;
  std::vector<FileDialogRequest> requests;
  // Cleared for good once any dialog is shown off the main thread; it is not reset between cases.
  bool shown_on_main_thread = true;

  void show_file_dialog(const FileDialogRequest& request, FileDialogAnswer answer) override {
    requests.push_back(request);
    shown_on_main_thread = shown_on_main_thread && on_main_thread();
    // With Drop the answer callable is discarded unsent; the command should then see its channel
    // closed, as the channel test at the end shows.
    if (act == Act::Drop) return;
    std::optional<std::string> choice;
    if (act == Act::Choose) choice = path;
    // The answer is posted rather than called here, so the command must wait on the event loop for
    // it. The callable is moved into the posted work.
    post_to_main([answer = std::move(answer), choice] { answer(choice); });
  }
  // Message and question dialogs do nothing and never answer.
  void show_message(const MessageRequest&, std::function<void()>) override {}
  void ask(const MessageRequest&, std::function<void(bool)>) override {}
};

using Command = void (*)(AppContext&, Invocation&);

class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mark_main_thread();
    // Owned by this thread throughout, as a running main loop owns it, so that
    // work posted from the worker waits for this thread.
    ASSERT_TRUE(g_main_context_acquire(nullptr));
    app.dialogs = &dialogs;
  }
  // Releases the context acquired in SetUp.
  void TearDown() override { g_main_context_release(nullptr); }

  // Runs the command on a worker, as the task runtime would, while this
  // thread serves as the event loop.
  Outcome call(Command command, const char* name, InvocationBody body, std::string window = "main") {
    // Atomic because the responder runs on the worker while this thread polls it.
    std::atomic<int> answers{0};
    Outcome outcome{false, nullptr};
    std::thread worker([&] {
      Invocation invocation{name, std::move(body), Responder([&](Outcome o) {
                              outcome = std::move(o);
                              ++answers;
                              // Wakes the blocking iteration below so the loop notices the answer
                              // without waiting for another event.
                              g_main_context_wakeup(nullptr);
                            }),
                            window};
      command(app, invocation);
    });
    while (answers.load() == 0) g_main_context_iteration(nullptr, TRUE);
    // The worker is joined only after the answer, so `outcome` is no longer written when it is
    // read.
    worker.join();
    EXPECT_EQ(answers.load(), 1);
    // An answer given as JSON text must read as the value it stands for, in
    // the very bytes the JSON writer would give the page for that value.
    if (outcome.json_text) {
      const Json value = Json::parse(*outcome.json_text);
      // The reply bytes for the text answer must equal those for the parsed value. The outcome is
      // then rewritten as that value, so cases compare plain Json.
      EXPECT_EQ(reply_json(outcome), reply_json({outcome.ok, value}));
      outcome = {outcome.ok, value};
    }
    return outcome;
  }

  TempDir temp;
  ScriptedDialogs dialogs;
  AppContext app;
};

// The UTF-8 byte order mark.
const std::string kBom = "\xEF\xBB\xBF";

struct ExpectedDialog {
  FileDialogRequest::Kind kind;
  std::string title, default_name, filter_label;
  std::vector<std::string> extensions;
};

// Save dialogs offer a default name and one extension. The note export's default name comes from
// noteId 42, giving note-42.txt. The open dialog has no default name.
const ExpectedDialog kBackupSave{FileDialogRequest::Kind::Save, "备份便签数据", "varu-notes-backup.json", "JSON 文件", {"json"}};
const ExpectedDialog kNote42Save{FileDialogRequest::Kind::Save, "导出便签", "note-42.txt", "文本文件", {"txt"}};
const ExpectedDialog kBackupOpen{FileDialogRequest::Kind::OpenFile, "恢复便签数据", "", "JSON 文件", {"json"}};

TEST_F(FileCommandsTest, DialogAnswersAndFileContents) {
  const std::string backup = "{\n  \"version\": 1,\r\n  \"notes\": [\"瓦鲁\"]\n}";
  // Larger than one read, with every kind of byte the answer escapes or keeps.
  std::string large;
  while (large.size() < 300000) large += "{\"content\": \"瓦鲁 \\\"q\\\" \t\x01\"},\n";
  // Cancel answers ok with null for the exports and empty text for import, and leaves any file
  // alone. The backup is written as given, without a BOM, while the note export writes a BOM
  // first. Import answers the text unchanged, keeping a leading BOM as U+FEFF and keeping NUL
  // bytes. Invalid UTF-8 and a missing file fail. A dropped dialog fails with the closed-channel
  // text.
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
      {"a large file answers whole", import_notes_command, "import_notes", Json::object(),
       ScriptedDialogs::Act::Choose, large, true, large, large, kBackupOpen},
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
    // Writes the earlier bytes only when the case gives them, so a missing file is a case of its
    // own.
    if (c.existing) std::ofstream(file, std::ios::binary) << *c.existing;
    dialogs.requests.clear();
    dialogs.act = c.act;
    // The chosen path is always this file, even when the dialog is cancelled.
    dialogs.path = file.string();

    // Import reads no arguments, so the raw-bytes body in the UTF-8 case changes nothing.
    const auto outcome = call(c.command, c.command_name, c.args);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.value, c.answer);
    if (c.after)
      EXPECT_EQ(testing::read_bytes(file), *c.after);
    else
      EXPECT_FALSE(std::filesystem::exists(file));

    // Exactly one dialog per call, including calls that fail.
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const auto& shown = dialogs.requests[0];
    EXPECT_EQ(shown.kind, c.dialog.kind);
    EXPECT_EQ(shown.title, c.dialog.title);
    EXPECT_EQ(shown.default_name, c.dialog.default_name);
    EXPECT_EQ(shown.filter_label, c.dialog.filter_label);
    EXPECT_EQ(shown.extensions, c.dialog.extensions);
    // Every call here comes from the main window.
    EXPECT_EQ(shown.owner, "main");
  }
  // Checked once, after all cases.
  EXPECT_TRUE(dialogs.shown_on_main_thread);
}

// Writing to /dev/full fails with ENOSPC. A missing parent folder fails with error 2 and is not
// created. A directory chosen for import fails with error 21. Each text is the system message
// followed by "(os error N)".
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

// The note export is called from window note-7, and its dialog must be owned by that window, not
// by main.
TEST_F(FileCommandsTest, EachDialogBelongsToTheWindowThatAsked) {
  const struct {
    Command command;
    const char* command_name;
    Json args;
    std::string window;
  } cases[] = {
      {export_all_notes_command, "export_all_notes", Json{{"notesJson", "{}"}}, "main"},
      {export_note_to_file_command, "export_note_to_file", Json{{"noteId", 7}, {"content", ""}}, "note-7"},
      {import_notes_command, "import_notes", Json::object(), "main"},
  };
  for (const auto& c : cases) {
    dialogs.requests.clear();
    call(c.command, c.command_name, c.args, c.window);
    ASSERT_EQ(dialogs.requests.size(), 1u) << c.command_name;
    EXPECT_EQ(dialogs.requests[0].owner, c.window) << c.command_name;
  }
}

// The names in a folder.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // Sorted so that the comparison does not depend on directory order.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Files may grow to `bytes` at most while it lives: a write past that fails
// with EFBIG, as a full disk fails one part way.
class FileSizeLimit {
 public:
  // Saves the current limit and signal handler. With SIGXFSZ ignored, a write past the limit fails
  // with EFBIG instead of ending the process.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit changes; the hard limit stays as it was.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    // Restores the limit first, then the handler.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(FileCommandsTest, AnExportReplacesTheFileOnlyWhenWholeAndKeepsItsMode) {
  dialogs.act = ScriptedDialogs::Act::Choose;
  const auto folder = temp.path() / "exports";
  const auto file = folder / "backup.json";
  const std::string old_backup = "{\n  \"version\": 1,\n  \"notes\": []\n}";
  // 64 KiB, well past the 4096-byte limit used by the failing cases.
  const std::string big(64 * 1024, 'n');
  namespace fs = std::filesystem;
  // At the 4096-byte limit a 64 KiB export fails with error 27 and leaves the old file's bytes and
  // mode, or no file if there was none. An unlimited export replaces the file whole and keeps mode
  // 0640. A new file gets mode 0600.
  const struct Case {
    const char* name;
    std::optional<fs::perms> existing;  // the old file's mode; nothing: no old file
    std::optional<rlim_t> size_limit;
    Command command;
    const char* command_name;
    Json args;
    Json answer;
    std::optional<std::string> after;
    fs::perms mode_after;
  } cases[] = {
      {"a failed write leaves the old backup byte for byte", fs::perms(0640), 4096, export_all_notes_command,
       "export_all_notes", Json{{"notesJson", big}}, "File too large (os error 27)", old_backup, fs::perms(0640)},
      {"a failed note export leaves the old file", fs::perms(0644), 4096, export_note_to_file_command,
       "export_note_to_file", Json{{"noteId", 3}, {"content", big}}, "File too large (os error 27)", old_backup,
       fs::perms(0644)},
      {"a failed write creates no file", std::nullopt, 4096, export_all_notes_command, "export_all_notes",
       Json{{"notesJson", big}}, "File too large (os error 27)", std::nullopt, fs::perms::none},
      {"a good export replaces it whole, its mode kept", fs::perms(0640), std::nullopt, export_all_notes_command,
       "export_all_notes", Json{{"notesJson", big}}, nullptr, big, fs::perms(0640)},
      {"a new file is private", std::nullopt, std::nullopt, export_note_to_file_command, "export_note_to_file",
       Json{{"noteId", 3}, {"content", "x"}}, nullptr, kBom + "x", fs::perms(0600)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder each case, so a leftover temporary file would show.
    fs::remove_all(folder);
    fs::create_directory(folder);
    if (c.existing) {
      std::ofstream(file, std::ios::binary) << old_backup;
      // The mode is set after writing, because the stream creates the file under the umask.
      fs::permissions(file, *c.existing);
    }
    dialogs.path = file.string();
    Outcome outcome{false, nullptr};
    {
      // The limit lasts only for the call, so reading results and cleaning up run without it.
      std::optional<FileSizeLimit> limit;
      if (c.size_limit) limit.emplace(*c.size_limit);
      outcome = call(c.command, c.command_name, c.args);
    }
    // A case answers null exactly when it succeeds.
    EXPECT_EQ(outcome.ok, c.answer.is_null());
    EXPECT_EQ(outcome.value, c.answer);
    if (c.after) {
      EXPECT_EQ(testing::read_bytes(file), *c.after);
      EXPECT_EQ(fs::status(file).permissions(), c.mode_after);
      EXPECT_EQ(names_in(folder), std::vector<std::string>{"backup.json"});  // no temporary file left
    } else {
      // Failures with no old file must leave the folder empty, with no temporary file either.
      EXPECT_TRUE(names_in(folder).empty());
    }
  }
}

TEST_F(FileCommandsTest, AnExportThroughALinkReplacesTheFileItNames) {
  dialogs.act = ScriptedDialogs::Act::Choose;
  namespace fs = std::filesystem;
  const auto real = temp.path() / "real.json";
  const auto link = temp.path() / "link.json";
  std::ofstream(real, std::ios::binary) << "old";
  // The link points at `real`, and the export is aimed at the link.
  fs::create_symlink(real, link);
  dialogs.path = link.string();
  EXPECT_TRUE(call(export_all_notes_command, "export_all_notes", Json{{"notesJson", "new"}}).ok);
  // The link stays a link, and the file it names gets the new bytes.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing::read_bytes(real), "new");
  // A device is written in place, never replaced by a file.
  dialogs.path = "/dev/null";
  EXPECT_TRUE(call(export_all_notes_command, "export_all_notes", Json{{"notesJson", "x"}}).ok);
  // /dev/null must still be a character device after the export.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FileCommandsTest, AFileReplacedKeepsItsOwnerWhereThatIsPermitted) {
  // Skipped unless running as root, because giving a file to another user needs that privilege.
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  dialogs.act = ScriptedDialogs::Act::Choose;
  const auto file = temp.path() / "theirs.json";
  std::ofstream(file, std::ios::binary) << "old";
  // Hands the old file to uid and gid 65534 before the export.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  dialogs.path = file.string();
  EXPECT_TRUE(call(export_all_notes_command, "export_all_notes", Json{{"notesJson", "new"}}).ok);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // Owner and group survive the replacement.
  EXPECT_EQ(after.st_uid, 65534u);
  EXPECT_EQ(after.st_gid, 65534u);
  EXPECT_EQ(testing::read_bytes(file), "new");
}

TEST_F(FileCommandsTest, BadArgumentsOpenNoDialog) {
  // A noteId given as a string fails with a type error naming i64.
  const auto outcome = call(export_note_to_file_command, "export_note_to_file", Json{{"noteId", "42"}, {"content", "x"}});
  EXPECT_EQ(outcome.value,
            "invalid args `noteId` for command `export_note_to_file`: invalid type: string \"42\", expected i64");
  // export_all_notes cannot read notesJson from a bytes body, so it fails.
  const auto missing = call(export_all_notes_command, "export_all_notes", RawBytes{'{', '}'});
  EXPECT_FALSE(missing.ok);
  // Neither bad call reached the dialog.
  EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(FileCommandsTest, NoDialogsFacilityClosesTheChannel) {
  // With no dialog facility, import fails just as if the dialog had been dropped.
  app.dialogs = nullptr;
  EXPECT_EQ(call(import_notes_command, "import_notes", Json::object()).value, "receiving on a closed channel");
}

TEST(DialogAnswerChannel, ClosesOnlyWhenTheLastCopyOfTheSenderGoes) {
  DialogAnswerChannel channel;
  // `sender()` gives a callable, and copying it gives a second sender for the same channel.
  auto sender = channel.sender();
  auto copy = sender;
  // Dropping one copy must not close the channel while another copy lives.
  sender = nullptr;
  // The remaining copy is moved into the thread and called there with a path.
  std::thread later([copy = std::move(copy)]() mutable { copy(std::string("/picked")); });
  // Blocks until the path arrives from the other thread.
  const auto received = channel.receive();
  later.join();
  EXPECT_FALSE(received.closed);
  EXPECT_EQ(received.path, "/picked");
}

}  // namespace
}  // namespace varu
