#include "host/runtime/log_sink.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace varu {

namespace {

std::atomic<LogSink*> g_log_sink{nullptr};

std::string errno_text(int error) { return std::generic_category().message(error); }

void write_stdout(std::string_view piece) {
  // Without an attached console or pipe this fails; the record still goes to the file.
  std::fwrite(piece.data(), 1, piece.size(), stdout);
  std::fflush(stdout);
}

void report_failure(std::string_view line, std::string_view error) {
  std::string report = "Error performing logging.\n\tattempted to log: ";
  report.append(line);
  report.append("\n\tencountered error: ");
  report.append(error);
  report.push_back('\n');
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string_view level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "ERROR";
    case LogLevel::Warn: return "WARN";
    case LogLevel::Info: return "INFO";
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Trace: return "TRACE";
  }
  return "TRACE";
}

std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view target,
                            LogLevel level, std::string_view message) {
  using namespace std::chrono;
  // Calendar arithmetic on the system clock is UTC by definition; TZ never enters.
  const auto day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{floor<seconds>(when - day)};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02u-%02u][%02d:%02d:%02d]", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  std::string line = stamp;
  line.push_back('[');
  line.append(target);
  line.append("][");
  line.append(level_name(level));
  line.append("] ");
  line.append(message);
  return line;
}

std::string log_file_name(std::string_view product_name) {
  // A dot at the very start marks a hidden name, not an extension.
  const auto dot = product_name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) {
    return std::string(product_name.substr(0, dot + 1)) + "log";
  }
  return std::string(product_name) + ".log";
}

LogSink::~LogSink() = default;

std::optional<std::string> LogSink::open(LogSink& sink, LogSinkSettings settings) {
  std::lock_guard lock(sink.mutex_);
  sink.file_.reset();
  sink.size_ = 0;
  sink.settings_ = std::move(settings);
  std::error_code ec;
  std::filesystem::create_directories(sink.settings_.folder, ec);
  if (ec) {
    return "log: cannot create the log folder " + sink.settings_.folder.string() + ": " + ec.message();
  }
  if (auto error = sink.open_file()) return "log: " + *error;
  if (sink.size_ >= sink.settings_.size_limit) {
    if (auto error = sink.rotate()) return "log: " + *error;
  }
  return std::nullopt;
}

std::optional<std::string> LogSink::open_file() {
  const auto file_path = settings_.folder / settings_.file_name;
  // "e" (close-on-exec): processes the host spawns never inherit the log.
  std::FILE* raw = std::fopen(file_path.c_str(), "abe");
  if (!raw) return "cannot open the log file " + file_path.string() + ": " + errno_text(errno);
  file_.reset(raw);
  // Unbuffered: a piece goes out in one write, and a failed write leaves
  // nothing behind to reappear in front of the next record.
  std::setvbuf(raw, nullptr, _IONBF, 0);
  struct stat info {};
  size_ = fstat(fileno(raw), &info) == 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
  return std::nullopt;
}

std::optional<std::string> LogSink::rotate() {
  file_.reset();
  const auto file_path = settings_.folder / settings_.file_name;
  std::error_code ec;
  // Only a regular file is deleted; a device or pipe given as the log stays in place.
  if (std::filesystem::is_regular_file(file_path, ec)) {
    std::filesystem::remove(file_path, ec);
    if (ec) return "cannot delete the log file " + file_path.string() + ": " + ec.message();
  }
  return open_file();
}

std::optional<std::string> LogSink::append(std::string_view piece) {
  if (!file_) {
    if (auto error = open_file()) return error;
  }
  errno = 0;
  const std::size_t written = std::fwrite(piece.data(), 1, piece.size(), file_.get());
  if (written == piece.size()) {
    size_ += piece.size();
    return std::nullopt;
  }
  const int error = errno != 0 ? errno : EIO;
  std::clearerr(file_.get());
  // Part of the piece may have landed; take the size from the file itself.
  struct stat info {};
  if (fstat(fileno(file_.get()), &info) == 0) size_ = static_cast<std::uintmax_t>(info.st_size);
  return errno_text(error);
}

void LogSink::write(std::string_view target, LogLevel level, std::string_view message) {
  std::string piece = format_log_line(clock_(), target, level, message);
  piece.push_back('\n');
  const std::string_view line(piece.data(), piece.size() - 1);

  std::lock_guard lock(mutex_);
  if (settings_.to_stdout) write_stdout(piece);
  if (settings_.file_name.empty()) return;  // not opened yet
  if (size_ != 0 && size_ + piece.size() > settings_.size_limit) {
    if (auto error = rotate()) {
      report_failure(line, *error);
      return;
    }
  }
  if (auto error = append(piece)) report_failure(line, *error);
}

std::filesystem::path LogSink::path() const {
  std::lock_guard lock(mutex_);
  return settings_.folder / settings_.file_name;
}

std::uintmax_t LogSink::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

void set_global_log(LogSink* sink) { g_log_sink.store(sink, std::memory_order_release); }

void log(LogLevel level, std::string_view target, std::string_view message) {
  if (LogSink* sink = g_log_sink.load(std::memory_order_acquire)) sink->write(target, level, message);
}

}  // namespace varu
