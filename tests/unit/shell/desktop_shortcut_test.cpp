/*
 * Tests the desktop-shortcut code for two platforms. The XDG launcher writes a .desktop file into
 * the desktop folder found from HOME and user-dirs.dirs under XDG_CONFIG_HOME; it is checked for
 * contents, mode, name refusal and quoting that survives a real launch. The PowerShell variant
 * runs no tool itself but goes through a recording process runner, so its home-folder rules, quote
 * doubling and handling of each tool outcome can be read back. The last test runs the real command
 * against the process environment and the real executable path.
 */
#include "src/lib/desktop_shortcut.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "host/os/executable_path.h"
#include "src/lib/commands.h"
#include "src/lib/desktop_entry.h"
#include "tests/fakes/fake_environment.h"
#include "tests/support/desktop_entry_launch.h"

namespace varu {
namespace {

using testing::TempDir;

using testing::FakeEnvironment;
using testing::fixed_executable;

// Each test gets its own temporary home and config folder. The launcher reads a fake environment
// lookup, and its executable path is fixed to a program path that need not exist.
class XdgLauncherTest : public ::testing::Test {
 protected:
  TempDir temp;
  std::filesystem::path home = temp.path() / "home";
  // Members are initialised in declaration order, so `temp` must come before the paths built from
  // it, and `env` before the launcher that takes its lookup.
  FakeEnvironment env{{{"HOME", home.string()}, {"XDG_CONFIG_HOME", (temp.path() / "config").string()}}};
  std::filesystem::path program = temp.path() / "bin" / "varu-notes";
  XdgDesktopLauncher launcher{fixed_executable(program), env.lookup()};

  // Creates the fake config folder if needed and writes user-dirs.dirs, replacing any earlier
  // file.
  void write_user_dirs(const std::string& text) {
    std::filesystem::create_directories(temp.path() / "config");
    std::ofstream(temp.path() / "config" / "user-dirs.dirs") << text;
  }
};

TEST_F(XdgLauncherTest, WritesAnExecutableLauncherIntoTheDesktopFolder) {
  // `create` answers nullopt on success, otherwise a failure text.
  ASSERT_EQ(launcher.create("瓦鲁便签"), std::nullopt);
  const auto file = home / "Desktop" / "瓦鲁便签.desktop";
  // The Exec path is wrapped in double quotes, and the name is written as given, non-ASCII
  // included.
  EXPECT_EQ(testing::read_bytes(file),
            "[Desktop Entry]\nType=Application\nName=瓦鲁便签\nExec=\"" + program.string() + "\"\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Masks off the file-type bits so that only permission bits are compared with 0755.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  // Creating it again replaces it and leaves no temporary file behind.
  ASSERT_EQ(launcher.create("瓦鲁便签"), std::nullopt);
  // After the second create the folder holds exactly one entry: the launcher itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home / "Desktop"), {}), 1);
}

TEST_F(XdgLauncherTest, DesktopFolderComesFromUserDirs) {
  // The cases cover these rules. With no file, $HOME/Desktop is used. $HOME is expanded. An
  // absolute path keeps its spaces. Backslash-escaped quotes are unescaped. A bare $HOME is
  // allowed. A commented-out line is ignored. A relative path falls back to $HOME/Desktop.
  const struct {
    const char* user_dirs;  // nullptr: no user-dirs.dirs file
    std::filesystem::path desktop;
  } cases[] = {
      {nullptr, home / "Desktop"},
      {"# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n",
       home / "Schreibtisch"},
      {"XDG_DESKTOP_DIR=\"/srv/shared desk\"\n", "/srv/shared desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/with \\\"quote\\\"\"\n", home / "with \"quote\""},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", home},
      {"#XDG_DESKTOP_DIR=\"$HOME/commented\"\n", home / "Desktop"},
      {"XDG_DESKTOP_DIR=\"relative/desk\"\n", home / "Desktop"},
  };
  for (const auto& c : cases) {
    // Removing the file each round keeps an earlier case's file out of a later no-file case;
    // removing a missing file just returns false.
    std::filesystem::remove(temp.path() / "config" / "user-dirs.dirs");
    if (c.user_dirs) write_user_dirs(c.user_dirs);
    // `launcher_path` only computes the path and creates nothing.
    EXPECT_EQ(launcher.launcher_path("n"), c.desktop / "n.desktop") << (c.user_dirs ? c.user_dirs : "(none)");
  }
  // A desktop folder that does not exist yet is created by `create`, with all its parents.
  write_user_dirs("XDG_DESKTOP_DIR=\"$HOME/Made/On/Demand\"\n");
  ASSERT_EQ(launcher.create("n"), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(home / "Made" / "On" / "Demand" / "n.desktop"));
}

TEST_F(XdgLauncherTest, NamesThatAreNotPlainFileNamesAreRefused) {
  // The names cover empty, dot and dot-dot, a separator, a parent escape, an absolute path and an
  // embedded NUL; the length-8 constructor keeps the NUL in the string.
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", "../escape", "/etc/evil",
                                                         std::string("nul\0byte", 8)}) {
    const auto failure = launcher.create(name);
    ASSERT_TRUE(failure) << name;
    EXPECT_TRUE(failure->starts_with("shortcut name is not a plain file name: ")) << *failure;
  }
  // Names are refused before any folder is made, so not even the home folder comes into being.
  EXPECT_FALSE(std::filesystem::exists(home));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "escape.desktop"));
}

TEST_F(XdgLauncherTest, NamesAndPathsRoundTrip) {
  // Names with quotes, a backslash, a leading space, a tab and a percent sign must read back
  // unchanged through the desktop entry parser.
  for (const std::string name : {"瓦鲁便签", "it's \"quoted\"", "back\\slash", " leading space", "tab\there", "100%"}) {
    ASSERT_EQ(launcher.create(name), std::nullopt) << name;
    EXPECT_EQ(testing::desktop_entry_value(launcher.launcher_path(name), "Name"), name);
  }
  const auto record = temp.path() / "argv";
  // For each awkward folder name, a recording program is placed there. Launching the shortcut must
  // hand exactly that program's path to it as its only argument.
  for (const auto& folder : testing::awkward_folder_names()) {
    SCOPED_TRACE(folder);
    const auto awkward_program = temp.path() / folder / "varu-notes";
    testing::write_recording_program(awkward_program, record);
    XdgDesktopLauncher awkward(fixed_executable(awkward_program), env.lookup());
    ASSERT_EQ(awkward.create("Varu"), std::nullopt);
    const auto file = awkward.launcher_path("Varu");
    // The parsed Exec arguments are compared only for folders the helper marks as named in Exec;
    // the real launch is checked for every folder.
    if (testing::exec_names_program(folder)) {
      EXPECT_EQ(testing::exec_arguments(file), std::vector<std::string>{awkward_program.string()});
    }
    // No flag: a launch from the shortcut is not an autostart launch.
    EXPECT_EQ(testing::launch_and_record(file, record), std::vector<std::string>{awkward_program.string()});
  }
}

TEST(DesktopExecArgument, EscapesWhatTheQuotingRulesReserve) {
  // Each of " ` $ \ gets a backslash inside the quotes, then each backslash
  // is doubled again at the string level; % is doubled for the field codes.
  const std::string exec = desktop_exec_argument("/a \"b\" `c` $d \\e %f");
  // Traced: the sequence quote b quote becomes backslash-quote b backslash-quote, and %f becomes
  // %%f, all between one pair of outer quotes.
  EXPECT_EQ(exec, "\"/a \\\"b\\\" \\`c\\` \\$d \\\\e %%f\"");
  // At the string level, every backslash from the step above is doubled, so each backslash-quote
  // becomes two backslashes and a quote; the %% is left alone.
  EXPECT_EQ(desktop_entry_string(exec), "\"/a \\\\\"b\\\\\" \\\\`c\\\\` \\\\$d \\\\\\\\e %%f\"");
}

// Records each program and argument list it is asked to run, and returns the same preset answer
// every time: a ProcessResult, or a string that stands for a failure to start.
struct RecordingRunner final : ProcessRunner {
  std::variant<ProcessResult, std::string> answer = ProcessResult{};
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  std::variant<ProcessResult, std::string> run(const std::string& program,
                                               const std::vector<std::string>& args) override {
    runs.emplace_back(program, args);
    return answer;
  }
};

// USERPROFILE wins over HOMEDRIVE, even when it is empty, which gives a link path starting at
// \Desktop. HOMEDRIVE is used with \Users\Default when USERPROFILE is absent or not unicode. A
// single quote in the home folder is doubled. When both are unset, or HOMEDRIVE is not unicode,
// the call fails and nothing runs.
TEST(PowerShellShortcut, HomeFolderRules) {
  const std::string exe = "C:\\Program Files\\Varu\\varu-notes.exe";
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    std::string link;     // the link path the script opens, when a tool runs
    std::string failure;  // when none runs
  } cases[] = {
      {"USERPROFILE", {{"USERPROFILE", "C:\\Users\\Ann"}, {"HOMEDRIVE", "D:"}}, "C:\\Users\\Ann\\Desktop\\便签.lnk", ""},
      {"empty USERPROFILE counts as set", {{"USERPROFILE", ""}, {"HOMEDRIVE", "D:"}}, "\\Desktop\\便签.lnk", ""},
      {"HOMEDRIVE fallback", {{"HOMEDRIVE", "D:"}}, "D:\\Users\\Default\\Desktop\\便签.lnk", ""},
      {"USERPROFILE not unicode", {{"USERPROFILE", "C:\\\xFF"}, {"HOMEDRIVE", "D:"}},
       "D:\\Users\\Default\\Desktop\\便签.lnk", ""},
      {"quote in the home folder", {{"USERPROFILE", "C:\\Users\\O'Brien"}}, "C:\\Users\\O''Brien\\Desktop\\便签.lnk", ""},
      {"both unset", {}, "", "environment variable not found"},
      {"HOMEDRIVE not unicode", {{"HOMEDRIVE", "D\xFF:"}}, "",
       "environment variable was not valid unicode: \"D\\xFF:\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingRunner runner;
    FakeEnvironment env{c.env};
    PowerShellShortcut shortcut(runner, fixed_executable(exe), env.lookup());
    const auto failure = shortcut.create("便签");
    // Failure cases stop before any tool is started, so the runner must have recorded nothing.
    if (!c.failure.empty()) {
      EXPECT_EQ(failure, c.failure);
      EXPECT_TRUE(runner.runs.empty());
      continue;
    }
    EXPECT_EQ(failure, std::nullopt);
    ASSERT_EQ(runner.runs.size(), 1u);
    EXPECT_EQ(runner.runs[0].first, "powershell");
    // The expected script creates the shortcut at the link path, sets both its target and icon to
    // the exe (icon index 0), then saves it. It is passed as one -Command argument after
    // -NoProfile.
    const std::string script = "$s=(New-Object -COM WScript.Shell).CreateShortcut('" + c.link +
                               "');$s.TargetPath='" + exe + "';$s.IconLocation='" + exe + ",0';$s.Save()";
    EXPECT_EQ(runner.runs[0].second, (std::vector<std::string>{"-NoProfile", "-Command", script}));
  }
}

TEST(PowerShellShortcut, QuotesInNameAndTargetAreDoubled) {
  RecordingRunner runner;
  FakeEnvironment env{{{"USERPROFILE", "C:\\Users\\Ann"}}};
  PowerShellShortcut shortcut(runner, fixed_executable("C:\\It's\\varu.exe"), env.lookup());
  ASSERT_EQ(shortcut.create("Ann's notes"), std::nullopt);
  ASSERT_EQ(runner.runs.size(), 1u);
  EXPECT_EQ(runner.runs[0].second.at(2),
            "$s=(New-Object -COM WScript.Shell).CreateShortcut('C:\\Users\\Ann\\Desktop\\Ann''s notes.lnk');"
            "$s.TargetPath='C:\\It''s\\varu.exe';$s.IconLocation='C:\\It''s\\varu.exe,0';$s.Save()");
  // Every single quote is doubled: two quotes, x, one quote become four quotes, x, two quotes.
  EXPECT_EQ(escape_single_quotes("''x'"), "''''x''");
}

// Exit status 0 ignores both output streams, and a nonzero status gives prefixed stderr text. Each
// bad UTF-8 sequence in stderr becomes one U+FFFD: here the lone FF byte and the truncated E2 82
// pair give two. A start failure text is passed through unchanged.
TEST(PowerShellShortcut, ToolOutcomes) {
  FakeEnvironment env{{{"USERPROFILE", "C:\\Users\\Ann"}}};
  const struct {
    const char* name;
    std::variant<ProcessResult, std::string> answer;
    std::optional<std::string> failure;
  } cases[] = {
      {"success ignores its output", ProcessResult{0, "noise", "warning"}, std::nullopt},
      {"failure shows stderr", ProcessResult{1, "ignored", "拒绝访问。"}, "创建快捷方式失败: 拒绝访问。"},
      {"stderr repaired as UTF-8", ProcessResult{1, "", "bad \xFF\xE2\x82 end"},
       "创建快捷方式失败: bad \xEF\xBF\xBD\xEF\xBF\xBD end"},
      {"cannot start", std::string("program not found"), "program not found"},
  };
  for (const auto& c : cases) {
    RecordingRunner runner;
    runner.answer = c.answer;
    PowerShellShortcut shortcut(runner, fixed_executable("C:\\varu.exe"), env.lookup());
    EXPECT_EQ(shortcut.create("Varu"), c.failure) << c.name;
  }
  RecordingRunner runner;
  // A failed executable-path lookup becomes the failure text itself, and no tool is run.
  PowerShellShortcut lost(runner, [] { return ExecutablePathResult(std::string("gone (os error 2)")); },
                          env.lookup());
  EXPECT_EQ(lost.create("Varu"), "gone (os error 2)");
  EXPECT_TRUE(runner.runs.empty());
}

// Points the real process HOME and XDG_CONFIG_HOME at a temporary folder, because this test uses
// the real command with no fake environment.
TEST(CreateDesktopShortcutCommand, WritesIntoThisUsersDesktop) {
  TempDir temp;
  ::setenv("HOME", temp.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (temp.path() / "config").c_str(), 1);
  AppContext app;
  // Runs the command once. The outcome starts as not ok with null, so an unanswered call reads as
  // a failure.
  auto call = [&](Json args) {
    Outcome outcome{false, nullptr};
    Invocation invocation{"create_desktop_shortcut", std::move(args), Responder([&](Outcome o) { outcome = o; }),
                          "main"};
    create_desktop_shortcut_command(app, invocation);
    return outcome;
  };
  // A wrongly named key is refused with an error naming shortcutName, and no desktop folder is
  // created.
  const auto refused = call(Json{{"name", "瓦鲁便签"}});
  EXPECT_EQ(refused.value,
            "invalid args `shortcutName` for command `create_desktop_shortcut`: command create_desktop_shortcut "
            "missing required key shortcutName");
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "Desktop"));

  const auto made = call(Json{{"shortcutName", "瓦鲁便签"}});
  EXPECT_TRUE(made.ok);
  EXPECT_EQ(made.value, nullptr);
  // Exec must name this test binary's own path, as reported by the real executable path lookup.
  const auto self = std::get<std::filesystem::path>(executable_path());
  EXPECT_EQ(testing::exec_arguments(temp.path() / "Desktop" / "瓦鲁便签.desktop"),
            std::vector<std::string>{self.string()});

  // A name that escapes the desktop folder is refused, and no file lands beside it.
  const auto escape = call(Json{{"shortcutName", "../outside"}});
  EXPECT_FALSE(escape.ok);
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "outside.desktop"));
}

}  // namespace
}  // namespace varu
