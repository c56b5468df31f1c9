#pragma once
// Records of every level to standard output and to one size-limited log file.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varu {

enum class LogLevel { Error, Warn, Info, Debug, Trace };
std::string_view level_name(LogLevel level);

struct LogSinkSettings {
  std::filesystem::path folder;  // created with its parents
  std::string file_name;         // "<product name>.log"
  std::uintmax_t size_limit = 40000;
  bool to_stdout = true;
};

// "[YYYY-MM-DD][HH:MM:SS][target][LEVEL] message" in UTC, without the line feed.
std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view target,
                            LogLevel level, std::string_view message);

// A product name becomes a log file name the way a file extension is replaced.
std::string log_file_name(std::string_view product_name);

class LogSink {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Creates the folder and opens the file; answers the failure text on error.
  // A file already at the size limit is started again at once.
  static std::optional<std::string> open(LogSink& sink, LogSinkSettings settings);

  LogSink() = default;
  explicit LogSink(Clock clock) : clock_(std::move(clock)) {}
  ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;

  // Thread-safe; a record that cannot be written is reported on standard error
  // with "Error performing logging." and dropped. Before the sink is opened a
  // record only reaches standard output.
  void write(std::string_view target, LogLevel level, std::string_view message);
  std::filesystem::path path() const;
  std::uintmax_t size() const;

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Each answers the failure text, or nothing on success; callers hold mutex_.
  std::optional<std::string> open_file();
  std::optional<std::string> rotate();
  std::optional<std::string> append(std::string_view piece);

  Clock clock_ = [] { return std::chrono::system_clock::now(); };
  LogSinkSettings settings_;
  mutable std::mutex mutex_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::uintmax_t size_ = 0;
};

// The process-wide sink the host's own code logs through (absent before start-up
// opens it; records logged while it is absent are dropped). The sink must
// outlive every log call made while it is set.
void set_global_log(LogSink* sink);
void log(LogLevel level, std::string_view target, std::string_view message);

}  // namespace varu
