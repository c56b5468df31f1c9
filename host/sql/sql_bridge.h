#pragma once
// The pages' way to the database: load, select, execute and close, with SQL text
// and positional values. Every handle of one database file shares one pool of
// connections (sql_pool.h); closing a handle ends only that handle.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/ipc/operations.h"

namespace varu {

class SqlPool;

class SqlBridge {
 public:
  // Databases live in `folder` (the application's configuration folder).
  explicit SqlBridge(std::filesystem::path folder, unsigned max_connections = 10);
  ~SqlBridge();  // closes every pool, waiting for running statements
  SqlBridge(const SqlBridge&) = delete;
  SqlBridge& operator=(const SqlBridge&) = delete;

  // Opens the pool of one URL at start-up ("sqlite:notes.db"), creating the folder
  // and the file; answers a failure text.
  std::optional<std::string> preload(const std::string& url);

  // Ends every handle, lets queued statements finish and closes every pool.
  void close_all();

 private:
  friend void register_sql_operations(Operations& operations, SqlBridge& sql);
  void load(const std::string& url, Responder responder);
  void run_statement(ArgumentReader& args, Responder responder);
  void close_handle(const std::string& handle, Responder responder);
  // The pool of the URL's file, opened when missing; null with `error` set on failure.
  std::shared_ptr<SqlPool> pool_for(const std::string& url, std::string& error);

  const std::filesystem::path folder_;
  const unsigned max_connections_;
  std::mutex mutex_;
  bool closed_ = false;
  std::map<std::filesystem::path, std::shared_ptr<SqlPool>> pools_;
  std::map<std::string, std::shared_ptr<SqlPool>, std::less<>> handles_;
  std::uint64_t last_handle_ = 0;
};

// The "plugin:sql|..." operations: "load" {db: url} -> handle text; "select"
// {db: handle, query, values} -> array of row objects; "execute" {db, query,
// values} or {db, batch: [{query, values}, ...]} -> [rowsAffected,
// lastInsertId], where a statement of a batch may give {query, rows: [values,
// ...]} to run once for each list of values; "close" {db: handle} -> true. Statements answer from a SQL
// worker thread; load, close and argument errors answer at once on the
// calling thread.
void register_sql_operations(Operations& operations, SqlBridge& sql);

}  // namespace varu
