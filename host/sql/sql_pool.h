#pragma once
// The connections of one database file: up to `max_connections` SQLite connections,
// each owned by a SQL worker thread of its own. Statements wait in one queue and
// any free worker takes the next; a worker is added while statements wait and
// none is free, until the limit.
//
// Before each write the pool checks that the file's path still names the file
// its connections have open. A file removed meanwhile is written again in full
// from the open database and the pool goes on with the new file; a file
// replaced by another is never written into: the write fails, naming the cause.
// A connection that SQLite opened read-only (the file could not be written
// then) is opened again before a write, so a file writable again takes it.
#include <sqlite3.h>
#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/base/responder.h"
#include "host/sql/sql_connection.h"

namespace varu {

struct SqlTask {
  std::function<Outcome(sqlite3*)> work;  // runs on a worker with its connection
  Responder responder;                    // gets the work's outcome
  bool writes = false;                    // may change the file: checked against it first
};

// What a write answers when the database file was replaced by another file
// while the pool had it open.
inline constexpr const char* kSqlFileReplaced =
    "the database file was replaced by another file while the program ran; nothing is written into the new file";

class SqlPool {
 public:
  // Opens the first connection at once, so a file that cannot be opened fails here.
  static std::unique_ptr<SqlPool> open(std::filesystem::path file, unsigned max_connections, std::string& error);
  struct Key {  // only open() constructs a pool
    explicit Key() = default;
  };
  SqlPool(Key, std::filesystem::path file, unsigned max_connections);
  ~SqlPool();  // close()
  SqlPool(const SqlPool&) = delete;
  SqlPool& operator=(const SqlPool&) = delete;

  // Queues the task; once the pool is closed the task's responder gets an error instead.
  void submit(SqlTask task);
  // Lets the workers finish every queued task, then closes the connections and
  // joins the workers. Later submissions are refused.
  void close();

  unsigned connection_count() const;

 private:
  struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
  };
  enum class FileState { same, removed, replaced };
  // One worker's connection. Its worker uses it with use_ shared; the file's
  // rewrite closes every slot's connection with use_ unique.
  struct Slot {
    SqliteConnection connection;
  };

  // With mutex_ held. A null connection is opened by the new worker itself.
  bool start_worker(SqliteConnection connection);
  void work(Slot& slot);
  void run(SqlTask& task, Slot& slot);
  static void answer(SqlTask& task, Outcome outcome);
  // With use_ held. Opens the slot's connection on the file the pool has open,
  // never creating one; answers a failure text.
  std::optional<std::string> reopen(Slot& slot);
  // With use_ held (either way).
  FileState file_state() const;
  // Takes use_ unique: writes the removed file again from `slot`'s database.
  std::optional<std::string> write_file_again(Slot& slot);
  static std::optional<FileId> identify(const std::filesystem::path& file);

  const std::filesystem::path file_;
  const unsigned max_connections_;
  std::shared_mutex use_;
  FileId identity_;  // of the file the connections have open; use_ guards it
  std::list<Slot> slots_;  // mutex_ guards the list
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SqlTask> queue_;
  std::vector<std::thread> workers_;
  unsigned connections_ = 0;  // workers that hold or are opening a connection
  unsigned idle_ = 0;         // workers waiting for a task
  bool stopping_ = false;
};

}  // namespace varu
