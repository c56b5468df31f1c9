#include "host/sql/sql_bridge.h"

#include <system_error>
#include <vector>

#include "host/base/utf8_text.h"
#include "host/sql/sql_pool.h"
#include "host/sql/sql_statement.h"
#include "host/sql/sql_url.h"

namespace varu {

namespace {

constexpr std::string_view kClosedBridge = "the SQL bridge is closed";

std::string invalid_args(std::string_view operation, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(operation) + "`: " + std::string(reason);
}

std::string missing_key(std::string_view operation, std::string_view key) {
  return invalid_args(operation, key,
                      "command " + std::string(operation) + " missing required key " + std::string(key));
}

// What a value of the wrong type was, in the words of the command contract.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + dump_json(value) + "`";
    case Json::value_t::number_float: return "floating point `" + dump_json(value) + "`";
    case Json::value_t::string: return "string " + quoted_for_display(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "bytes";
  }
}

std::string wrong_type(std::string_view operation, std::string_view key, const Json& found, std::string_view expected) {
  return invalid_args(operation, key, "invalid type: " + describe(found) + ", expected " + std::string(expected));
}

// A batch is a list of {query: text, values: list}; values may be left out.
std::optional<std::string> batch_error(std::string_view operation, const Json& batch) {
  if (!batch.is_array()) return wrong_type(operation, "batch", batch, "a sequence");
  for (std::size_t index = 0; index < batch.size(); ++index) {
    const Json& item = batch[index];
    const std::string where = "statement " + std::to_string(index + 1) + " ";
    if (!item.is_object()) return invalid_args(operation, "batch", where + "is " + describe(item) + ", expected a map");
    if (!item.contains("query") || !item.at("query").is_string())
      return invalid_args(operation, "batch", where + "has no query text");
    if (item.contains("values") && !item.at("values").is_array())
      return invalid_args(operation, "batch", where + "has values that are not a sequence");
  }
  return std::nullopt;
}

// The string member `key` of the arguments, or null with `error` set.
const std::string* string_argument(std::string_view operation, const Json& args, const char* key, std::string& error) {
  if (!args.is_object() || !args.contains(key)) {
    error = missing_key(operation, key);
    return nullptr;
  }
  const Json& value = args.at(key);
  if (!value.is_string()) {
    error = wrong_type(operation, key, value, "a string");
    return nullptr;
  }
  return &value.get_ref<const std::string&>();
}

}  // namespace

SqlBridge::SqlBridge(std::filesystem::path folder, unsigned max_connections)
    : folder_(std::move(folder)), max_connections_(max_connections) {}

SqlBridge::~SqlBridge() { close_all(); }

std::optional<std::string> SqlBridge::preload(const std::string& url) {
  std::string error;
  if (!pool_for(url, error)) return error;
  return std::nullopt;
}

void SqlBridge::handle(std::string_view operation, const Json& args, Responder responder) {
  std::string error;
  if (operation == "load") {
    const std::string* url = string_argument(operation, args, "db", error);
    if (!url) return responder.reject(error);
    return load(*url, std::move(responder));
  }
  if (operation == "select" || operation == "execute") return run_statement(operation, args, std::move(responder));
  if (operation == "close") {
    const std::string* handle = string_argument(operation, args, "db", error);
    if (!handle) return responder.reject(error);
    return close_handle(*handle, std::move(responder));
  }
  responder.reject("unknown SQL operation `" + std::string(operation) + "`");
}

void SqlBridge::load(const std::string& url, Responder responder) {
  std::string error;
  std::shared_ptr<SqlPool> pool = pool_for(url, error);
  if (!pool) return responder.reject(error);
  std::string handle;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return responder.reject(std::string(kClosedBridge));
    handle = url + "#" + std::to_string(++last_handle_);
    handles_.emplace(handle, std::move(pool));
  }
  responder.resolve(Json(handle));
}

void SqlBridge::run_statement(std::string_view operation, const Json& args, Responder responder) {
  std::string error;
  const std::string* handle = string_argument(operation, args, "db", error);
  if (!handle) return responder.reject(error);
  // execute {db, batch: [{query, values}, ...]}: the statements in one transaction.
  const bool batch = operation == "execute" && args.contains("batch");
  Json work;
  if (batch) {
    if (auto invalid = batch_error(operation, args.at("batch"))) return responder.reject(*invalid);
    work = args.at("batch");
  } else {
    const std::string* query = string_argument(operation, args, "query", error);
    if (!query) return responder.reject(error);
    Json values = Json::array();
    if (args.contains("values")) {  // a missing list binds every mark as NULL
      values = args.at("values");
      if (!values.is_array()) return responder.reject(wrong_type(operation, "values", values, "a sequence"));
    }
    work = {{"query", *query}, {"values", std::move(values)}};
  }

  std::shared_ptr<SqlPool> pool;
  {
    std::lock_guard lock(mutex_);
    if (auto found = handles_.find(*handle); found != handles_.end()) pool = found->second;
  }
  if (!pool) return responder.reject("database `" + *handle + "` is not loaded (closed or unknown handle)");

  const bool select = operation == "select";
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
    found = handles_.erase(handle) > 0;
  }
  // The pool stays open for the file's other handles; statements already queued
  // through this handle still run.
  if (!found) return responder.reject("database `" + handle + "` is not loaded (closed or unknown handle)");
  responder.resolve(Json(true));
}

std::shared_ptr<SqlPool> SqlBridge::pool_for(const std::string& url, std::string& error) {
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
    pools.swap(pools_);
  }
  for (auto& [file, pool] : pools) pool->close();
}

}  // namespace varu
