#include "host/sql/sql_pool.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

namespace varu {

namespace {

std::string not_written_again(const std::string& reason) {
  return "the database file was removed while the program ran and could not be written again: " + reason;
}

struct BackupFinisher {
  void operator()(sqlite3_backup* backup) const { sqlite3_backup_finish(backup); }
};

// Writes the whole of `source`'s main database into a new file at `target`.
std::optional<std::string> copy_database(sqlite3* source, const std::filesystem::path& target) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(target.string() + suffix, ec);
  std::string error;
  SqliteConnection copy = open_sql_connection(target, error);
  if (!copy) return error;
  int rc = SQLITE_ERROR;
  {
    const std::unique_ptr<sqlite3_backup, BackupFinisher> backup(sqlite3_backup_init(copy.get(), "main", source, "main"));
    if (!backup) return std::string(sqlite3_errmsg(copy.get()));
    rc = sqlite3_backup_step(backup.get(), -1);
  }
  copy.reset();
  if (rc == SQLITE_DONE) return std::nullopt;
  std::filesystem::remove(target, ec);
  return std::string(sqlite3_errstr(rc));
}

}  // namespace

std::unique_ptr<SqlPool> SqlPool::open(std::filesystem::path file, unsigned max_connections, std::string& error) {
  SqliteConnection first = open_sql_connection(file, error);
  if (!first) return nullptr;
  const auto identity = identify(file);
  if (!identity) {
    error = std::strerror(errno);
    return nullptr;
  }
  auto pool = std::make_unique<SqlPool>(Key{}, std::move(file), max_connections);
  pool->identity_ = *identity;
  std::lock_guard lock(pool->mutex_);
  if (!pool->start_worker(std::move(first))) {
    error = "cannot start a SQL worker thread";
    return nullptr;
  }
  return pool;
}

SqlPool::SqlPool(Key, std::filesystem::path file, unsigned max_connections)
    : file_(std::move(file)), max_connections_(max_connections == 0 ? 1 : max_connections) {}

SqlPool::~SqlPool() { close(); }

bool SqlPool::start_worker(SqliteConnection connection) {
  ++connections_;
  Slot& slot = slots_.emplace_back(Slot{std::move(connection)});
  try {
    workers_.emplace_back([this, &slot] { work(slot); });
  } catch (const std::system_error&) {
    --connections_;  // no thread to spare: the running workers keep serving the queue
    slots_.pop_back();
    return false;
  }
  return true;
}

void SqlPool::submit(SqlTask task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(task));
      if (queue_.size() > idle_ && connections_ < max_connections_) start_worker(nullptr);
      wake_.notify_one();
      return;
    }
  }
  task.responder.reject("the database is closed");
}

void SqlPool::close() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (auto& worker : workers) worker.join();
}

unsigned SqlPool::connection_count() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void SqlPool::work(Slot& slot) {
  if (!slot.connection) {
    std::optional<std::string> error;
    {
      std::shared_lock use(use_);
      error = reopen(slot);
    }
    if (error) {
      // The workers already running serve the queue; this one gives up.
      std::fprintf(stderr, "SQL worker could not open %s: %s\n", file_.c_str(), error->c_str());
      std::lock_guard lock(mutex_);
      --connections_;
      slots_.remove_if([&slot](const Slot& s) { return &s == &slot; });
      return;
    }
  }
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) break;  // stopping, and every queued task has been run
    SqlTask task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    run(task, slot);
    lock.lock();
  }
  --connections_;
  slots_.remove_if([&slot](const Slot& s) { return &s == &slot; });  // closes its connection
}

std::optional<SqlPool::FileId> SqlPool::identify(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

SqlPool::FileState SqlPool::file_state() const {
  const auto found = identify(file_);
  if (!found) {
    // A path that cannot be looked up for another reason is left to SQLite.
    return errno == ENOENT || errno == ENOTDIR ? FileState::removed : FileState::same;
  }
  return *found == identity_ ? FileState::same : FileState::replaced;
}

std::optional<std::string> SqlPool::reopen(Slot& slot) {
  std::string error;
  // Never created here: a missing file is written again from an open
  // connection, never started empty.
  SqliteConnection connection = open_sql_connection(file_, error, false);
  if (!connection) return error;
  switch (file_state()) {
    case FileState::same: break;
    case FileState::replaced: return std::string(kSqlFileReplaced);
    case FileState::removed: return not_written_again("it is missing");
  }
  slot.connection = std::move(connection);
  return std::nullopt;
}

std::optional<std::string> SqlPool::write_file_again(Slot& slot) {
  std::unique_lock use(use_);
  switch (file_state()) {
    case FileState::same: return std::nullopt;  // another worker has written it meanwhile
    case FileState::replaced: return std::string(kSqlFileReplaced);
    case FileState::removed: break;
  }
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);  // the folder may have gone with it
  // Copied beside it first, so that the path names a whole file or none.
  const std::filesystem::path copy_path = file_.string() + "-rewritten";
  // A connection opened after the file went may not reach its log any more
  // (its folder gone with it) and fails to read; the others have it open.
  std::optional<std::string> failure =
      slot.connection ? copy_database(slot.connection.get(), copy_path) : "no connection holds it";
  if (failure) {
    std::lock_guard lock(mutex_);
    for (Slot& other : slots_) {
      if (&other == &slot || !other.connection) continue;
      if (!copy_database(other.connection.get(), copy_path)) {
        failure.reset();
        break;
      }
    }
  }
  if (failure) return not_written_again(*failure);
  // Every connection ends before the new file takes the path. The old file's
  // -wal and -shm are still named after it, and SQLite leaves them behind when
  // its file has gone: the new file would take the old log for its own.
  {
    std::lock_guard lock(mutex_);
    for (Slot& each : slots_) each.connection.reset();
  }
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(file_.string() + suffix, ec);
  if (::rename(copy_path.c_str(), file_.c_str()) != 0) return not_written_again(std::strerror(errno));
  const auto identity = identify(file_);
  if (!identity) return not_written_again(std::strerror(errno));
  identity_ = *identity;
  return std::nullopt;
}

void SqlPool::run(SqlTask& task, Slot& slot) {
  // An exception must not escape a worker thread: it would end the process.
  try {
    bool write_again = false;
    {
      std::shared_lock use(use_);
      std::optional<std::string> failure;
      if (!slot.connection) {
        failure = reopen(slot);
      } else if (task.writes && sqlite3_db_readonly(slot.connection.get(), "main") == 1) {
        // A connection SQLite opened read-only stays so: a new one may write.
        // When none opens, the old one stays and the file's state or SQLite
        // names the cause.
        reopen(slot);
      }
      if (!failure && task.writes) {
        switch (file_state()) {
          case FileState::same: break;
          case FileState::replaced:
            failure = kSqlFileReplaced;
            // The -wal beside the path is still this database's, and SQLite
            // leaves it behind when its file has moved: whoever opens the new
            // file next would read this database's log into it. Emptied, it
            // holds nothing to read.
            sqlite3_wal_checkpoint_v2(slot.connection.get(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            break;
          case FileState::removed: write_again = true; break;
        }
      }
      if (failure) return answer(task, {false, Json(*failure)});
      if (!write_again) return answer(task, task.work(slot.connection.get()));
    }
    if (auto failure = write_file_again(slot)) return answer(task, {false, Json(*failure)});
    std::shared_lock use(use_);
    if (!slot.connection) {
      if (auto failure = reopen(slot)) return answer(task, {false, Json(*failure)});
    }
    answer(task, task.work(slot.connection.get()));
  } catch (const std::exception& e) {
    task.responder.reject(std::string("SQL statement failed: ") + e.what());
  } catch (...) {
    task.responder.reject("SQL statement failed");
  }
}

void SqlPool::answer(SqlTask& task, Outcome outcome) {
  if (outcome.ok && outcome.json_text)
    task.responder.resolve_json(std::move(*outcome.json_text));
  else if (outcome.ok)
    task.responder.resolve(std::move(outcome.value));
  else
    task.responder.reject(outcome.value.is_string() ? outcome.value.get<std::string>() : dump_json(outcome.value));
}

}  // namespace varu
