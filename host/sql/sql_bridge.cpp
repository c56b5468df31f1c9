/*
 * Exposes SQLite databases to pages as the "sql" operations load, select, execute and close.
 * Loading resolves a URL to a database file and shares one SqlPool per file, keyed by that file,
 * among any number of handles of the form "<url>#<n>". Select and execute look a handle up and
 * queue their work with the responder on its pool. close only forgets a handle, while close_all,
 * run by the destructor, marks the bridge closed and closes every pool.
 */
#include "host/sql/sql_bridge.h"

#include <system_error>
#include <vector>

#include "host/sql/sql_pool.h"
#include "host/sql/sql_statement.h"
#include "host/sql/sql_url.h"

namespace varu {

namespace {

constexpr std::string_view kClosedBridge = "the SQL bridge is closed";

// A batch is a list of {query: text, values: list} or {query: text, rows: list
// of lists}, the query run once for each list of rows; values may be left out.
bool read_batch(ArgumentReader& args, const Json& batch) {
  if (!batch.is_array()) {
    args.fail_type("batch", batch, "a sequence");
    return false;
  }
  // Checks stop at the first problem and name it by a count from 1: a second item without a query
  // text fails with "statement 2 has no query text"; values that are not a list are reported
  // before a clash with rows.
  for (std::size_t index = 0; index < batch.size(); ++index) {
    const Json& item = batch[index];
    const std::string where = "statement " + std::to_string(index + 1) + " ";
    if (!item.is_object()) {
      args.fail("batch", where + "is " + args.describe(item) + ", expected a map");
    } else if (!item.contains("query") || !item.at("query").is_string()) {
      args.fail("batch", where + "has no query text");
    } else if (item.contains("values") && !item.at("values").is_array()) {
      args.fail("batch", where + "has values that are not a sequence");
    } else if (item.contains("rows")) {
      const Json& rows = item.at("rows");
      if (item.contains("values")) {
        args.fail("batch", where + "has both values and rows");
      } else if (!rows.is_array()) {
        args.fail("batch", where + "has rows that are not a sequence");
      } else {
        // The args.ok() test ends the scan at the first row that is not a list.
        for (std::size_t row = 0; row < rows.size() && args.ok(); ++row)
          if (!rows[row].is_array())
            args.fail("batch", where + "has row " + std::to_string(row + 1) + " that is not a sequence");
      }
    }
    if (!args.ok()) return false;
  }
  return true;
}

}  // namespace

SqlBridge::SqlBridge(std::filesystem::path folder, unsigned max_connections)
    : folder_(std::move(folder)), max_connections_(max_connections) {}

SqlBridge::~SqlBridge() { close_all(); }

// Opens or reuses the file's pool without handing out a handle.
std::optional<std::string> SqlBridge::preload(const std::string& url) {
  std::string error;
  if (!pool_for(url, error)) return error;
  return std::nullopt;
}

void register_sql_operations(Operations& operations, SqlBridge& sql) {
  // Handlers keep `sql` by reference, so the bridge must outlive the registered operations.
  const auto add = [&](std::string_view name, Operations::Handler handler) {
    operations.add("sql", name, std::move(handler), ValueWording::display);
  };
  add("load", [&sql](ArgumentReader& args, const Caller&, Responder responder) {
    const auto url = args.string("db");
    if (!url) return responder.reject(args.error());
    sql.load(*url, std::move(responder));
  });
  // Both share run_statement, which tells them apart by args.command().
  for (const std::string_view name : {"select", "execute"}) {
    add(name, [&sql](ArgumentReader& args, const Caller&, Responder responder) {
      sql.run_statement(args, std::move(responder));
    });
  }
  add("close", [&sql](ArgumentReader& args, const Caller&, Responder responder) {
    const auto handle = args.string("db");
    if (!handle) return responder.reject(args.error());
    sql.close_handle(*handle, std::move(responder));
  });
}

void SqlBridge::load(const std::string& url, Responder responder) {
  std::string error;
  std::shared_ptr<SqlPool> pool = pool_for(url, error);
  if (!pool) return responder.reject(error);
  std::string handle;
  {
    std::lock_guard lock(mutex_);
    // Checked again here because close_all may have run since pool_for returned.
    if (closed_) return responder.reject(std::string(kClosedBridge));
    // The counter makes each load unique: loading "a.db" twice gives "a.db#1" and "a.db#2", both
    // on the same pool.
    handle = url + "#" + std::to_string(++last_handle_);
    handles_.emplace(handle, std::move(pool));
  }
  responder.resolve(Json(handle));
}

void SqlBridge::run_statement(ArgumentReader& args, Responder responder) {
  const auto handle = args.string("db");
  if (!handle) return responder.reject(args.error());
  // execute {db, batch: [{query, values | rows}, ...]}: the statements in one transaction.
  const std::string& operation = args.command();
  // Only execute looks at "batch"; a select that carries one still needs a query.
  const Json* batch_list = operation == "execute" ? args.find("batch") : nullptr;
  const bool batch = batch_list != nullptr;
  Json work;
  if (batch) {
    if (!read_batch(args, *batch_list)) return responder.reject(args.error());
    // Copied, so the queued work owns its statements after the arguments are gone.
    work = *batch_list;
  } else {
    const auto query = args.string("query");
    if (!query) return responder.reject(args.error());
    Json values = Json::array();
    if (const Json* given = args.find("values")) {  // a missing list binds every mark as NULL
      values = *given;
      if (!values.is_array()) {
        args.fail_type("values", values, "a sequence");
        return responder.reject(args.error());
      }
    }
    work = {{"query", *query}, {"values", std::move(values)}};
  }

  std::shared_ptr<SqlPool> pool;
  {
    std::lock_guard lock(mutex_);
    // The shared pointer keeps the pool object alive for this call even if the handle is closed
    // right after.
    if (auto found = handles_.find(*handle); found != handles_.end()) pool = found->second;
  }
  if (!pool) return responder.reject("database `" + *handle + "` is not loaded (closed or unknown handle)");

  const bool select = operation == "select";
  // The work runs later with a connection from the pool; the last field is true for every
  // operation but select.
  pool->submit({[batch, select, work = std::move(work)](sqlite3* db) {
                  if (batch) return run_batch(db, work);
                  const std::string& query = work.at("query").get_ref<const std::string&>();
                  const Json& values = work.at("values");
                  return end_open_transaction(db, select ? run_select(db, query, values) : run_execute(db, query, values));
                },
                std::move(responder), !select});
}

void SqlBridge::close_handle(const std::string& handle, Responder responder) {
  bool found = false;
  {
    std::lock_guard lock(mutex_);
    // Only the handle goes: the pool stays in pools_ until close_all.
    found = handles_.erase(handle) > 0;
  }
  // The pool stays open for the file's other handles; statements already queued
  // through this handle still run.
  if (!found) return responder.reject("database `" + handle + "` is not loaded (closed or unknown handle)");
  responder.resolve(Json(true));
}

std::shared_ptr<SqlPool> SqlBridge::pool_for(const std::string& url, std::string& error) {
  // The URL is checked before the lock is taken; pools are keyed by the resolved file, so two URLs
  // naming one file share a pool.
  const DatabaseLocation location = locate_database(folder_, url);
  if (!location.ok()) {
    error = location.error;
    return nullptr;
  }
  // Opening happens under the lock so two first loads of one file share one pool.
  std::lock_guard lock(mutex_);
  if (closed_) {
    error = kClosedBridge;
    return nullptr;
  }
  if (auto found = pools_.find(location.file); found != pools_.end()) return found->second;

  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    error = "cannot create the database folder " + folder_.string() + ": " + ec.message();
    return nullptr;
  }
  std::string open_error;
  std::shared_ptr<SqlPool> pool = SqlPool::open(location.file, max_connections_, open_error);
  if (!pool) {
    error = "cannot open database " + url + ": " + open_error;
    return nullptr;
  }
  pools_.emplace(location.file, pool);
  return pool;
}

void SqlBridge::close_all() {
  std::map<std::filesystem::path, std::shared_ptr<SqlPool>> pools;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    handles_.clear();
    // Pools are swapped out and closed after the lock is released, so calls waiting on mutex_ see
    // closed_ rather than wait for pools to close.
    pools.swap(pools_);
  }
  for (auto& [file, pool] : pools) pool->close();
}

}  // namespace varu
