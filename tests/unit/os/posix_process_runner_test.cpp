#include "host/os/posix_process_runner.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace varu {
namespace {

ProcessResult run_ok(const std::string& program, const std::vector<std::string>& args) {
  PosixProcessRunner runner;
  auto result = runner.run(program, args);
  if (auto* failure = std::get_if<std::string>(&result)) ADD_FAILURE() << "start failed: " << *failure;
  return std::get_if<ProcessResult>(&result) ? std::get<ProcessResult>(result) : ProcessResult{};
}

TEST(PosixProcessRunner, EveryArgumentArrivesAsOneUnchangedElement) {
  const std::vector<std::string> args = {"\"C:\\Program Files\\varu.exe\" --autostart", "a b", "$HOME", "'q'", "", "*",
                                         "瓦鲁便签"};
  std::vector<std::string> with_script = {"-c", "printf '%s\\n' \"$@\"", "sh"};
  with_script.insert(with_script.end(), args.begin(), args.end());
  const auto result = run_ok("sh", with_script);
  std::string expected;
  for (const auto& arg : args) expected += arg + "\n";
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.exit_code, 0);
}

TEST(PosixProcessRunner, ReportsExitCodeAndKeepsTheOutputsApart) {
  const auto result = run_ok("sh", {"-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "out\n");
  EXPECT_EQ(result.err, "err\n");
}

TEST(PosixProcessRunner, ExitBySignalIsNotSuccess) {
  EXPECT_EQ(run_ok("sh", {"-c", "kill -TERM $$"}).exit_code, 128 + SIGTERM);
}

// The program blocks its end signals so WebKit's helpers keep them pending;
// a tool it runs must still end on SIGTERM as any other program does.
TEST(PosixProcessRunner, AToolStartsWithNoSignalBlocked) {
  std::thread([] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    EXPECT_EQ(run_ok("sh", {"-c", "grep SigBlk /proc/self/status"}).out, "SigBlk:\t0000000000000000\n");
    EXPECT_EQ(run_ok("sh", {"-c", "kill -TERM $$; sleep 5"}).exit_code, 128 + SIGTERM);
  }).join();
}

TEST(PosixProcessRunner, StandardInputIsEmpty) {
  // cat would wait forever on an inherited terminal or pipe.
  const auto result = run_ok("cat", {});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.exit_code, 0);
}

TEST(PosixProcessRunner, LargeOutputOnBothStreamsDoesNotDeadlock) {
  // Far more than a pipe holds, written to stderr first so that a reader
  // draining stdout alone would block the child.
  const auto result = run_ok("sh", {"-c", "head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero"});
  EXPECT_EQ(result.err.size(), 3000000u);
  EXPECT_EQ(result.out.size(), 2000000u);
}

TEST(PosixProcessRunner, StartFailures) {
  const auto dir = std::filesystem::temp_directory_path() / ("varu-runner-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto not_executable = dir / "plain-file";
  std::ofstream(not_executable) << "#!/bin/sh\n";
  ::chmod(not_executable.c_str(), 0644);

  struct Case {
    std::string program;
    std::string failure;
  } cases[] = {
      {"varu-no-such-program-anywhere", "program not found"},
      {(dir / "missing").string(), "program not found"},
      {not_executable.string(), "Permission denied (os error 13)"},
  };
  PosixProcessRunner runner;
  for (const auto& c : cases) {
    auto result = runner.run(c.program, {});
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.program;
    EXPECT_EQ(std::get<std::string>(result), c.failure) << c.program;
  }
  std::filesystem::remove_all(dir);
}

TEST(PosixProcessRunner, ChildDoesNotInheritThePipesOfARunInFlight) {
  // An inherited pipe end would keep the other run waiting for its end of
  // output until this child exits too.
  PosixProcessRunner runner;
  const std::vector<std::string> list_fds = {"-c", "ls /proc/$$/fd"};
  const auto alone = run_ok("sh", list_fds).out;
  std::thread slow([&] { runner.run("sleep", {"1"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto beside = run_ok("sh", list_fds).out;
  slow.join();
  EXPECT_EQ(beside, alone);
}

}  // namespace
}  // namespace varu
