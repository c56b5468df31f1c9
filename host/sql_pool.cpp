/*
 * Runs a pool's tasks on worker threads, each holding its own connection, all taking from one
 * queue guarded by mutex_. open() builds the pool with a first connection already opened. submit()
 * queues a task and may start another worker, which opens its connection on its own thread. Each
 * worker loops over tasks until close() sets stopping_ and the queue is empty. connections_ and
 * idle_ let submit tell whether a free worker exists.
 */
#include "sql_pool.h"

#include <cstdio>
#include <exception>
#include <system_error>

namespace varu {

std::unique_ptr<SqlPool> SqlPool::open(std::filesystem::path file, unsigned max_connections, std::string& error) {
  SqliteConnection first = open_sql_connection(file, error);
  if (!first) return nullptr;
  auto pool = std::make_unique<SqlPool>(Key{}, std::move(file), max_connections);
  // start_worker expects mutex_ held, and the lock keeps the new worker from reading the pool
  // before open returns.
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
  try {
    workers_.emplace_back([this, connection = std::move(connection)]() mutable { work(std::move(connection)); });
  } catch (const std::system_error&) {
    --connections_;  // no thread to spare: the running workers keep serving the queue
    return false;
  }
  return true;
}

void SqlPool::submit(SqlTask task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(task));
      // Example: two queued tasks and one idle worker give 2 > 1, so a worker is started while
      // under the limit.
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
    // The threads are joined outside the lock, because each worker needs mutex_ to notice
    // stopping_ and exit.
    workers.swap(workers_);
  }
  wake_.notify_all();
  for (auto& worker : workers) worker.join();
}

unsigned SqlPool::connection_count() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void SqlPool::work(SqliteConnection connection) {
  if (!connection) {
    std::string error;
    connection = open_sql_connection(file_, error);
    if (!connection) {
      // The workers already running serve the queue; this one gives up.
      std::fprintf(stderr, "SQL worker could not open %s: %s\n", file_.c_str(), error.c_str());
      std::lock_guard lock(mutex_);
      --connections_;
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
    run(task, connection.get());
    lock.lock();
  }
  --connections_;
  lock.unlock();
  connection.reset();
}

void SqlPool::run(SqlTask& task, sqlite3* db) {
  // An exception must not escape a worker thread: it would end the process.
  try {
    Outcome outcome = task.work(db);
    if (outcome.ok)
      task.responder.resolve(std::move(outcome.value));
    else
      task.responder.reject(outcome.value.is_string() ? outcome.value.get<std::string>() : dump_json(outcome.value));
  } catch (const std::exception& e) {
    task.responder.reject(std::string("SQL statement failed: ") + e.what());
  } catch (...) {
    task.responder.reject("SQL statement failed");
  }
}

}  // namespace varu
