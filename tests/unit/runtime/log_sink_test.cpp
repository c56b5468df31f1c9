/*
 * Tests the log line layout, the log file's name, and LogSink. The sink creates its folder, starts
 * again a file found at its size limit, appends, rotates before a record would pass the limit, and
 * mirrors lines to standard output. It reports open and write failures, keeps concurrent records
 * whole, and receives global log calls only while set. The fixture's sink takes a clock that
 * always returns kWhen, so every prefix is identical and file sizes can be counted to the byte.
 */
#include "host/runtime/log_sink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

namespace varu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// A fixed UTC time used as the moment of every record.
const system_clock::time_point kWhen = sys_days{2025y / March / 7} + 14h + 5min + 9s;
// "[2025-03-07][14:05:09][t][INFO] " is 32 bytes; the message and LF follow.
constexpr std::size_t kPrefix = 32;

// Reads the whole file in binary so exact contents and sizes can be compared.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LogSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varu-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Folder, file name, a 40000-byte size limit and no standard output, in the order the tests
  // later set them by name.
  LogSinkSettings settings() const { return {dir_ / "logs", "Varu Notes.log", 40000, false}; }
  fs::path file() const { return dir_ / "logs" / "Varu Notes.log"; }
  // Creates the folder and overwrites the file with that many 'x' bytes, with no line end.
  void prefill(std::size_t bytes) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << std::string(bytes, 'x');
  }
  // A message whose record (line and LF) takes exactly `bytes`.
  static std::string message_for_piece(std::size_t bytes) { return std::string(bytes - kPrefix - 1, 'm'); }

  fs::path dir_;
  // Sinks built without a clock, as in the start-again test, are checked only for sizes, never for
  // the time in their lines.
  LogSink sink_{[] { return kWhen; }};
};

TEST(FormatLogLine, Layout) {
  struct Case {
    system_clock::time_point when;
    std::string_view target;
    LogLevel level;
    std::string_view message;
    std::string_view expected;
  };
  const Case cases[] = {
      {kWhen, "some::module", LogLevel::Info, "pool opened", "[2025-03-07][14:05:09][some::module][INFO] pool opened"},
      {kWhen, "t", LogLevel::Warn, "w", "[2025-03-07][14:05:09][t][WARN] w"},
      {kWhen, "t", LogLevel::Error, "", "[2025-03-07][14:05:09][t][ERROR] "},
      {kWhen, "t", LogLevel::Debug, "d", "[2025-03-07][14:05:09][t][DEBUG] d"},
      {kWhen, "t", LogLevel::Trace, "x", "[2025-03-07][14:05:09][t][TRACE] x"},
      // Fractions of a second are cut, never rounded up into the next second.
      {kWhen + 999ms, "t", LogLevel::Info, "m", "[2025-03-07][14:05:09][t][INFO] m"},
      {sys_days{1999y / December / 31} + 23h + 59min + 59s + 500ms, "t", LogLevel::Info, "m",
       "[1999-12-31][23:59:59][t][INFO] m"},
      {sys_days{2024y / January / 2} + 3h + 4min + 5s, "t", LogLevel::Info, "m", "[2024-01-02][03:04:05][t][INFO] m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_log_line(c.when, c.target, c.level, c.message), c.expected);
  }
}

// The zones span large offsets either way. "UTC-14" is read by POSIX as fourteen hours ahead of
// UTC. The line must still show 20:00. TZ is restored afterwards, and since EXPECT failures are
// not fatal, the restore always runs.
TEST(FormatLogLine, UtcWhateverTheTimeZone) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  for (const char* zone : {"Asia/Shanghai", "America/Los_Angeles", "UTC-14"}) {
    setenv("TZ", zone, 1);
    tzset();
    EXPECT_EQ(format_log_line(sys_days{2025y / March / 7} + 20h, "t", LogLevel::Info, "m"),
              "[2025-03-07][20:00:00][t][INFO] m")
        << zone;
  }
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

// Only the last extension is replaced ("v1.2.3" becomes "v1.2.log"). A leading dot alone is kept
// as part of the name, a trailing dot is replaced, and an empty name gives ".log".
TEST(LogFileName, ReplacesAnExtension) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Varu Notes", "Varu Notes.log"}, {"a.b", "a.log"},         {"v1.2.3", "v1.2.log"},
      {".hidden", ".hidden.log"},        {"name.", "name.log"},    {"", ".log"},
  };
  for (const auto& [product, expected] : cases) EXPECT_EQ(log_file_name(product), expected) << product;
}

// None of a, b or logs exists beforehand.
TEST_F(LogSinkTest, CreatesAMissingFolderWithItsParents) {
  LogSinkSettings s = settings();
  s.folder = dir_ / "a" / "b" / "logs";
  ASSERT_EQ(LogSink::open(sink_, s), std::nullopt);
  sink_.write("t", LogLevel::Info, "hello");
  EXPECT_EQ(read_all(s.folder / "Varu Notes.log"), "[2025-03-07][14:05:09][t][INFO] hello\n");
  EXPECT_EQ(sink_.path(), s.folder / "Varu Notes.log");
}

TEST_F(LogSinkTest, FileAtTheLimitAtStartIsStartedAgain) {
  // Each pair is the size found and the size after open. 39999 is kept, while 40000 or more is
  // emptied, so a file exactly at the limit counts as full.
  const std::pair<std::size_t, std::uintmax_t> cases[] = {{0, 0}, {39999, 39999}, {40000, 0}, {40001, 0}};
  for (const auto& [existing, expected_size] : cases) {
    prefill(existing);
    LogSink sink;
    ASSERT_EQ(LogSink::open(sink, settings()), std::nullopt);
    EXPECT_EQ(sink.size(), expected_size) << existing;
    EXPECT_EQ(fs::file_size(file()), expected_size) << existing;
  }
}

TEST_F(LogSinkTest, AppendsToAnExistingFile) {
  prefill(100);
  ASSERT_EQ(LogSink::open(sink_, settings()), std::nullopt);
  sink_.write("t", LogLevel::Info, "more");
  EXPECT_EQ(read_all(file()), std::string(100, 'x') + "[2025-03-07][14:05:09][t][INFO] more\n");
  // 100 prefilled bytes plus the 32-byte prefix plus "more" and LF gives 137.
  EXPECT_EQ(sink_.size(), 100u + kPrefix + 5);
}

TEST_F(LogSinkTest, RotatesOnlyWhenTheRecordWouldPassTheLimit) {
  struct Case {
    std::size_t existing, piece;
    bool rotates;
  };
  // The limit is inclusive: 39960 + 40 lands exactly on 40000 and is appended, while 39961 + 40 =
  // 40001 rotates.
  const Case cases[] = {
      {39990, 40, true},    // 39990 -> 40030
      {39960, 40, false},   // reaches exactly 40000
      {39961, 40, true},    // one byte too many
  };
  for (const Case& c : cases) {
    prefill(c.existing);
    LogSink sink{[] { return kWhen; }};
    ASSERT_EQ(LogSink::open(sink, settings()), std::nullopt);
    sink.write("t", LogLevel::Info, message_for_piece(c.piece));
    // After rotating, the file holds only the new record, so its size is the record's own.
    const std::uintmax_t expected = c.rotates ? c.piece : c.existing + c.piece;
    EXPECT_EQ(sink.size(), expected) << c.existing;
    const std::string content = read_all(file());
    ASSERT_EQ(content.size(), expected) << c.existing;
    if (c.rotates) {
      EXPECT_EQ(content, "[2025-03-07][14:05:09][t][INFO] " + message_for_piece(c.piece) + "\n");
    }
  }
}

// With an empty file, a 50000-byte record is written whole rather than cut. The next 37-byte
// record would pass the limit, so the file is rotated and then holds only that record.
TEST_F(LogSinkTest, OversizedRecordIsWrittenWholeThenRotatedAway) {
  ASSERT_EQ(LogSink::open(sink_, settings()), std::nullopt);
  const std::string huge = message_for_piece(50000);
  sink_.write("t", LogLevel::Info, huge);
  EXPECT_EQ(fs::file_size(file()), 50000u);
  sink_.write("t", LogLevel::Info, "next");
  EXPECT_EQ(read_all(file()), "[2025-03-07][14:05:09][t][INFO] next\n");
}

// The line goes to standard output byte for byte as it goes to the file.
TEST_F(LogSinkTest, SameLineGoesToStandardOutput) {
  LogSinkSettings s = settings();
  s.to_stdout = true;
  ASSERT_EQ(LogSink::open(sink_, s), std::nullopt);
  testing::internal::CaptureStdout();
  sink_.write("varu::host::assets", LogLevel::Debug, "line");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[2025-03-07][14:05:09][varu::host::assets][DEBUG] line\n");
  EXPECT_EQ(read_all(file()), "[2025-03-07][14:05:09][varu::host::assets][DEBUG] line\n");
}

// A regular file blocks creation of the folder, and the error must begin with "log: ".
TEST_F(LogSinkTest, OpenFailureNamesTheLogFacility) {
  std::ofstream(dir_ / "blocker") << "a file where the folder should be";
  LogSinkSettings s = settings();
  s.folder = dir_ / "blocker" / "logs";
  const auto error = LogSink::open(sink_, s);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->rfind("log: ", 0), 0u) << *error;
}

// /dev/full opens but every write fails with ENOSPC. Each failure is written to standard error
// with the lost line and the system's message. The second record is reported too, so one failure
// does not silence the sink, and the device node stays in place.
TEST_F(LogSinkTest, WriteFailureIsReportedAndTheRecordDropped) {
  ASSERT_TRUE(fs::exists("/dev/full"));
  ASSERT_EQ(LogSink::open(sink_, {"/dev", "full", 40000, false}), std::nullopt);
  testing::internal::CaptureStderr();
  sink_.write("t", LogLevel::Error, "lost record");
  sink_.write("t", LogLevel::Error, "second");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("Error performing logging.", 0), 0u) << err;
  EXPECT_NE(err.find("[2025-03-07][14:05:09][t][ERROR] lost record"), std::string::npos) << err;
  EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
  EXPECT_NE(err.find("second"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists("/dev/full"));
}

TEST_F(LogSinkTest, ConcurrentRecordsStayWhole) {
  LogSinkSettings s = settings();
  // 1000 records of 73 bytes make 73000 bytes, well under 1 MiB, so no rotation splits the count.
  s.size_limit = 1 << 20;
  ASSERT_EQ(LogSink::open(sink_, s), std::nullopt);
  constexpr int kThreads = 4, kRecords = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kRecords; ++i) sink_.write("t", LogLevel::Info, std::string(40, char('a' + t)));
    });
  }
  for (auto& thread : threads) thread.join();
  std::istringstream lines(read_all(file()));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_EQ(line.size(), kPrefix + 40);
    // Each thread writes 40 copies of its own letter. A torn or interleaved write would show a
    // wrong length or mixed letters.
    EXPECT_EQ(line.substr(kPrefix), std::string(40, line.back()));
  }
  EXPECT_EQ(count, kThreads * kRecords);
}

// log takes the level before the target, unlike write. Only the call made while the sink is set
// reaches the file.
TEST_F(LogSinkTest, GlobalLogReachesTheSinkOnlyWhileSet) {
  ASSERT_EQ(LogSink::open(sink_, settings()), std::nullopt);
  log(LogLevel::Info, "t", "before");  // nothing set yet
  set_global_log(&sink_);
  log(LogLevel::Warn, "varu::host::assets", "kept");
  set_global_log(nullptr);
  log(LogLevel::Info, "t", "after");
  EXPECT_EQ(read_all(file()), "[2025-03-07][14:05:09][varu::host::assets][WARN] kept\n");
}

}  // namespace
}  // namespace varu
