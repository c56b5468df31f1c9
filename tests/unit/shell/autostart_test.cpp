/*
 * Tests both autostart entries and the commands that use them. XdgAutostartEntry takes an
 * identifier, a display name, an executable-path source and an environment lookup, and writes or
 * removes a desktop entry in the config folder's autostart directory. RunKeyAutostartEntry does
 * the same through reg, run by a ProcessRunner. is_autostart_launch decides from the argument list
 * whether a start came from autostart. The command tests drive the set, query and launch commands
 * through call(), using the real process environment and this test's own executable path.
 */
#include "src/lib/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "host/os/executable_path.h"
#include "src/lib/commands.h"
#include "tests/fakes/fake_environment.h"
#include "tests/support/desktop_entry_launch.h"

namespace varu {
namespace {

using testing::TempDir;

constexpr const char* kIdentifier = "com.divaverir.varunotes";

using testing::FakeEnvironment;
using testing::fixed_executable;

// A source that always yields an error string. Tests use it to check that the error comes back
// unchanged and that nothing is written or run.
ExecutablePathSource missing_executable() {
  return [] { return ExecutablePathResult(std::string("No such file or directory (os error 2)")); };
}

// temp must stay the first member, since every later initializer uses its path. program need not
// exist. entry_file is where the entry must land: XDG_CONFIG_HOME/autostart/ followed by the
// identifier and ".desktop".
class XdgAutostartTest : public ::testing::Test {
 protected:
  TempDir temp;
  FakeEnvironment env{{{"HOME", (temp.path() / "home").string()},
                       {"XDG_CONFIG_HOME", (temp.path() / "config").string()}}};
  std::filesystem::path program = temp.path() / "bin" / "varu-notes";
  XdgAutostartEntry entry{kIdentifier, "Varu Notes", fixed_executable(program), env.lookup()};
  std::filesystem::path entry_file = temp.path() / "config" / "autostart" / "com.divaverir.varunotes.desktop";
};

// exists returns a variant of bool or an error string. Enabling again must replace a foreign entry
// with the same bytes as the first write. The Exec line quotes the executable's path and adds
// --autostart.
TEST_F(XdgAutostartTest, EnableWritesTheEntryAndEnablingAgainReplacesIt) {
  EXPECT_EQ(entry.entry_path(), entry_file);
  EXPECT_EQ(std::get<bool>(entry.exists()), false);
  ASSERT_EQ(entry.set(true), std::nullopt);
  const std::string first = testing::read_bytes(entry_file);
  // The first entry is removed and a different one written, so the second set has to overwrite an
  // existing file.
  std::filesystem::remove(entry_file);
  std::ofstream(entry_file) << "[Desktop Entry]\nType=Application\nExec=/somewhere/else\n";
  ASSERT_EQ(entry.set(true), std::nullopt);
  EXPECT_EQ(testing::read_bytes(entry_file), first);
  EXPECT_EQ(first,
            "[Desktop Entry]\nType=Application\nName=Varu Notes\nExec=\"" + program.string() +
                "\" --autostart\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(std::get<bool>(entry.exists()), true);
  // Only the entry itself is left in the folder: no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry_file.parent_path()), {}), 1);
}

// Disabling succeeds in three states: entry present, folder present without the entry, and no
// config folder at all.
TEST_F(XdgAutostartTest, DisableRemovesTheEntryAndSucceedsWhenItIsAbsent) {
  ASSERT_EQ(entry.set(true), std::nullopt);
  EXPECT_EQ(entry.set(false), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(entry_file));
  EXPECT_EQ(entry.set(false), std::nullopt);                        // folder there, entry not
  std::filesystem::remove_all(temp.path() / "config");
  EXPECT_EQ(entry.set(false), std::nullopt);                        // no folder at all
  EXPECT_EQ(std::get<bool>(entry.exists()), false);
}

// Enabled means only that the file exists: its contents, even another program's Exec, are not
// checked.
TEST_F(XdgAutostartTest, AnyEntryFileCountsAsEnabled) {
  std::filesystem::create_directories(entry_file.parent_path());
  std::ofstream(entry_file) << "[Desktop Entry]\nExec=/usr/bin/other-program\n";
  EXPECT_EQ(std::get<bool>(entry.exists()), true);
}

// Without an executable path, disabling fails too and leaves the existing file in place. Enabling
// then writes nothing.
TEST_F(XdgAutostartTest, ExecutablePathFailureWritesNothingForEitherValue) {
  XdgAutostartEntry lost(kIdentifier, "Varu Notes", missing_executable(), env.lookup());
  std::filesystem::create_directories(entry_file.parent_path());
  std::ofstream(entry_file) << "kept";
  EXPECT_EQ(lost.set(false), "No such file or directory (os error 2)");
  EXPECT_EQ(testing::read_bytes(entry_file), "kept");
  std::filesystem::remove(entry_file);
  EXPECT_EQ(lost.set(true), "No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(entry_file));
}

// The config path is a regular file, so the autostart folder cannot be made. The system error
// comes back as text with its number.
TEST_F(XdgAutostartTest, AFailedWriteIsReported) {
  std::ofstream(temp.path() / "config") << "a file where the folder should be";
  EXPECT_EQ(entry.set(true), "Not a directory (os error 20)");
}

TEST_F(XdgAutostartTest, ConfigFolderFallsBackToHomeWhenUnsetOrRelative) {
  for (const char* config : {"", "relative/config"}) {
    FakeEnvironment other = env;
    // The empty string stands for the unset case. A relative value is ignored as well, and both
    // fall back to HOME/.config.
    if (*config) other.values["XDG_CONFIG_HOME"] = config;
    else other.values.erase("XDG_CONFIG_HOME");
    XdgAutostartEntry fallback(kIdentifier, "Varu Notes", fixed_executable(program), other.lookup());
    EXPECT_EQ(fallback.entry_path(), temp.path() / "home" / ".config" / "autostart" / "com.divaverir.varunotes.desktop")
        << config;
  }
}

// The entry must start the very file, whatever its path holds, with exactly
// the flag: launched here through GIO as a session would at sign-in.
TEST_F(XdgAutostartTest, ExecLineStartsTheExecutableWithTheFlagForAwkwardPaths) {
  // The recording program writes the arguments it was started with into this file.
  const auto record = temp.path() / "argv";
  for (const auto& folder : testing::awkward_folder_names()) {
    SCOPED_TRACE(folder);
    const auto awkward_program = temp.path() / folder / "varu-notes";
    testing::write_recording_program(awkward_program, record);
    XdgAutostartEntry awkward(kIdentifier, "Varu Notes", fixed_executable(awkward_program), env.lookup());
    ASSERT_EQ(awkward.set(true), std::nullopt);
    const std::vector<std::string> expected = {awkward_program.string(), "--autostart"};
    // The parsed Exec arguments are compared only for folder names that exec_names_program
    // accepts. The real launch through GIO is checked for every name. Each pass overwrites the
    // same entry_file.
    if (testing::exec_names_program(folder)) {
      EXPECT_EQ(testing::exec_arguments(entry_file), expected);
    }
    const auto argv = testing::launch_and_record(entry_file, record);
    ASSERT_TRUE(argv);
    EXPECT_EQ(*argv, expected);
  }
}

// Recording logs every program and argument list it is asked to run and returns answer. A string
// answer stands for reg failing to start.
TEST(RunKeyAutostart, SendsRegTheExactArgumentsAndReadsItsExitCode) {
  struct Recording final : ProcessRunner {
    std::variant<ProcessResult, std::string> answer = ProcessResult{};
    std::vector<std::pair<std::string, std::vector<std::string>>> runs;
    std::variant<ProcessResult, std::string> run(const std::string& program,
                                                 const std::vector<std::string>& args) override {
      runs.emplace_back(program, args);
      return answer;
    }
  };
  const std::string key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  // The /d value quotes the executable's path and appends --autostart, as the desktop entry's Exec
  // does. /f makes reg act without asking.
  const std::vector<std::string> add = {"add", key, "/v", "DivaVerir", "/t", "REG_SZ",
                                        "/d", "\"C:\\Program Files\\Varu Notes\\varu-notes.exe\" --autostart", "/f"};
  const std::vector<std::string> remove = {"delete", key, "/v", "DivaVerir", "/f"};
  const std::vector<std::string> query = {"query", key, "/v", "DivaVerir"};
  // A failing result with an error message, as reg gives when it refuses.
  const ProcessResult refused{1, "", "ERROR: access denied"};

  enum class Call { Enable, Disable, Query };
  struct Case {
    const char* name;
    Call call;
    std::variant<ProcessResult, std::string> reg;
    std::vector<std::string> expected_args;
    std::variant<std::monostate, bool, std::string> expected;  // monostate: set succeeded
  } cases[] = {
      {"enable", Call::Enable, ProcessResult{}, add, {}},
      {"enable refused by reg still answers null", Call::Enable, refused, add, {}},
      {"disable", Call::Disable, ProcessResult{}, remove, {}},
      {"disable of a missing value", Call::Disable, refused, remove, {}},
      {"reg cannot start", Call::Enable, std::string("program not found"), add, std::string("program not found")},
      {"query finds the value", Call::Query, ProcessResult{}, query, true},
      {"query finds nothing", Call::Query, refused, query, false},
      {"query cannot start", Call::Query, std::string("program not found"), query, std::string("program not found")},
  };
  // set ignores reg's result: a refused add or delete still reports no failure, and only a program
  // that cannot start is passed through. The query turns a successful result into true and a
  // refusal into false.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recording reg;
    reg.answer = c.reg;
    RunKeyAutostartEntry entry(reg, fixed_executable("C:\\Program Files\\Varu Notes\\varu-notes.exe"));
    std::variant<std::monostate, bool, std::string> got;
    // The query's bool or error fills got. For set, no failure leaves got as monostate.
    if (c.call == Call::Query) {
      auto exists = entry.exists();
      if (auto* b = std::get_if<bool>(&exists)) got = *b;
      else got = std::get<std::string>(exists);
    } else if (auto failure = entry.set(c.call == Call::Enable)) {
      got = *failure;
    }
    EXPECT_EQ(got, c.expected);
    // Every call runs reg exactly once with the exact argument list.
    ASSERT_EQ(reg.runs.size(), 1u);
    EXPECT_EQ(reg.runs[0].first, "reg");
    EXPECT_EQ(reg.runs[0].second, c.expected_args);
  }

  // A missing executable stops even disabling before reg is run.
  Recording reg;
  RunKeyAutostartEntry lost(reg, missing_executable());
  EXPECT_EQ(lost.set(false), "No such file or directory (os error 2)");
  EXPECT_TRUE(reg.runs.empty());
}

// Only an argument exactly equal to "--autostart" counts, in any position including the first.
// Other case, a value, a leading space or a single dash do not count, and an empty list is not a
// launch.
TEST(AutostartLaunch, OnlyTheExactFlagCounts) {
  using Args = std::vector<std::string>;
  const struct {
    Args args;
    bool launch;
  } cases[] = {
      {{"/usr/bin/varu-notes"}, false},
      {{"/usr/bin/varu-notes", "--autostart"}, true},
      {{"--autostart"}, true},
      {{"/usr/bin/varu-notes", "--other", "--autostart"}, true},
      {{"/usr/bin/varu-notes", "--Autostart"}, false},
      {{"/usr/bin/varu-notes", "--autostart=1"}, false},
      {{"/usr/bin/varu-notes", " --autostart"}, false},
      {{"/usr/bin/varu-notes", "-autostart"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets around each argument make spaces visible in a failure message.
    for (const auto& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(is_autostart_launch(c.args), c.launch) << shown;
  }
}

// The commands as the dispatcher runs them, on this process's own
// environment and executable.
class AutostartCommandsTest : public ::testing::Test {
 protected:
  // XDG_CONFIG_HOME is set in the real process environment, so the commands, which read it,
  // resolve the entry under temp. TearDown unsets it again.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", temp.path().c_str(), 1);
    manifest.identifier = kIdentifier;
    manifest.name = "Varu Notes";
    app.manifest = &manifest;
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  // Builds an Invocation whose responder stores the outcome and counts replies. Each command must
  // answer exactly once. The comma expression assigns first and then increments.
  Outcome call(void (*command)(AppContext&, Invocation&), const char* name, Json args) {
    Outcome outcome{false, nullptr};
    int answers = 0;
    Invocation invocation{name, std::move(args), Responder([&](Outcome o) { outcome = std::move(o), ++answers; }),
                          "main"};
    command(app, invocation);
    EXPECT_EQ(answers, 1) << name;
    return outcome;
  }

  TempDir temp;
  ApplicationManifest manifest;
  AppContext app;
  std::filesystem::path entry_file = temp.path() / "autostart" / "com.divaverir.varunotes.desktop";
};

TEST_F(AutostartCommandsTest, SetQueryAndLaunchFlag) {
  // A non-boolean enabled is refused with a message naming the argument and the command, and
  // nothing is written.
  auto refused = call(set_autostart_command, "set_autostart", Json{{"enabled", 1}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "invalid args `enabled` for command `set_autostart`: invalid type: integer `1`, expected a boolean");
  EXPECT_FALSE(std::filesystem::exists(entry_file));

  EXPECT_EQ(call(is_autostart_enabled_command, "is_autostart_enabled", Json::object()).value, false);
  auto set = call(set_autostart_command, "set_autostart", Json{{"enabled", true}});
  EXPECT_TRUE(set.ok);
  EXPECT_EQ(set.value, nullptr);
  // std::get throws if this process's executable path cannot be found.
  const auto self = std::get<std::filesystem::path>(executable_path());
  EXPECT_EQ(testing::desktop_entry_value(entry_file, "Exec"), "\"" + self.string() + "\" --autostart");
  // A RawBytes body in place of Json still gets an answer from the query.
  EXPECT_EQ(call(is_autostart_enabled_command, "is_autostart_enabled", RawBytes{1, 2}).value, true);
  EXPECT_EQ(call(set_autostart_command, "set_autostart", Json{{"enabled", false}}).value, nullptr);
  EXPECT_EQ(call(is_autostart_enabled_command, "is_autostart_enabled", Json::object()).value, false);

  for (bool flag : {false, true}) {
    // app.arguments is replaced by a function returning the list for this pass, with or without
    // the flag.
    app.arguments = [flag] {
      return flag ? std::vector<std::string>{"varu-notes", "--autostart"} : std::vector<std::string>{"varu-notes"};
    };
    auto launch = call(is_autostart_launch_command, "is_autostart_launch", Json::object());
    EXPECT_TRUE(launch.ok);
    EXPECT_EQ(launch.value, flag);
  }
}

}  // namespace
}  // namespace varu
