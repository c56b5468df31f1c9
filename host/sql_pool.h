#pragma once
// The connections of one database file: up to `max_connections` SQLite connections,
// each owned by a SQL worker thread of its own. Statements wait in one queue and
// any free worker takes the next; a worker is added while statements wait and
// none is free, until the limit.
#include <sqlite3.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "responder.h"
#include "sql_connection.h"

namespace varu {

struct SqlTask {
  std::function<Outcome(sqlite3*)> work;  // runs on a worker with its connection
  Responder responder;                    // gets the work's outcome
};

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
  // With mutex_ held. A null connection is opened by the new worker itself.
  bool start_worker(SqliteConnection connection);
  void work(SqliteConnection connection);
  static void run(SqlTask& task, sqlite3* db);

  const std::filesystem::path file_;
  const unsigned max_connections_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SqlTask> queue_;
  std::vector<std::thread> workers_;
  unsigned connections_ = 0;  // workers that hold or are opening a connection
  unsigned idle_ = 0;         // workers waiting for a task
  bool stopping_ = false;
};

}  // namespace varu
