#include "host/sql/sql_statement.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/base/utf8_text.h"
#include "host/sql/sql_connection.h"

namespace varu {

namespace {

// SQLITE_AUTH comes only from the connection's authorizer; SQLite's own words
// for it ("not authorized", "authorization denied") do not say what was refused.
Outcome failure(sqlite3* db) {
  if (sqlite3_errcode(db) == SQLITE_AUTH) return {false, Json(kSqlOtherFileRefused)};
  return {false, Json(std::string(sqlite3_errmsg(db)))};
}

bool run_plain(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void roll_back(sqlite3* db) {
  if (!sqlite3_get_autocommit(db)) run_plain(db, "ROLLBACK");
}

int bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Numbers all bind as doubles; the column's affinity turns whole numbers back
// into integers where the column is declared INTEGER.
int bind_value(sqlite3_stmt* statement, int index, const Json* value) {
  if (value == nullptr || value->is_null()) return sqlite3_bind_null(statement, index);
  if (value->is_string()) return bind_text(statement, index, value->get_ref<const std::string&>());
  if (value->is_number()) return sqlite3_bind_double(statement, index, value->get<double>());
  return bind_text(statement, index, dump_json(*value));  // booleans, arrays and objects
}

// Values past the end of the list bind as NULL; surplus values are ignored.
bool bind_values(sqlite3_stmt* statement, const Json& values) {
  const int marks = sqlite3_bind_parameter_count(statement);
  for (int index = 1; index <= marks; ++index) {
    const auto position = static_cast<std::size_t>(index - 1);
    const Json* value = values.is_array() && position < values.size() ? &values[position] : nullptr;
    if (bind_value(statement, index, value) != SQLITE_OK) return false;
  }
  return true;
}

// Only the first statement of the text is prepared; whatever follows it is ignored.
// An empty or comment-only text leaves `statement` null. Answers the failure, if any.
std::optional<Outcome> prepare(sqlite3* db, const std::string& query, SqliteStatement& statement) {
  if (query.size() > static_cast<std::size_t>(INT_MAX)) return Outcome{false, Json("the query is too long")};
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, query.data(), static_cast<int>(query.size()), &raw, nullptr);
  statement.reset(raw);
  if (rc != SQLITE_OK) return failure(db);
  return std::nullopt;
}

// SQLite answers "database is locked" at once, without its busy handler, where
// waiting could deadlock, as when two connections switch a new file to WAL
// together. A statement run on its own holds no lock once reset, so it starts
// again until the busy timeout has passed, as a lock it waits for would.
int first_step(sqlite3* db, sqlite3_stmt* statement) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(kSqlBusyTimeoutMs);
  int pause_ms = 1;
  for (;;) {
    const int rc = sqlite3_step(statement);
    if ((rc & 0xff) != SQLITE_BUSY || !sqlite3_get_autocommit(db) || steady_clock::now() >= deadline ||
        lock_waits_stopped())
      return rc;
    sqlite3_reset(statement);
    sqlite3_sleep(pause_ms);
    pause_ms = std::min(pause_ms * 2, 50);
  }
}

Json column_value(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return Json(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
      return Json(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      return Json(to_valid_utf8(text ? std::string_view(text, size) : std::string_view()));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      Json array = Json::array();
      for (int i = 0; i < size; ++i) array.push_back(bytes[i]);
      return array;
    }
    default:
      return Json(nullptr);
  }
}

}  // namespace

Outcome run_select(sqlite3* db, const std::string& query, const Json& values) {
  SqliteStatement statement;
  if (auto failed = prepare(db, query, statement)) return std::move(*failed);
  if (!statement) return {true, Json::array()};
  if (!bind_values(statement.get(), values)) return failure(db);

  const int columns = sqlite3_column_count(statement.get());
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(columns));
  for (int column = 0; column < columns; ++column) {
    const char* name = sqlite3_column_name(statement.get(), column);
    names.push_back(to_valid_utf8(name ? name : ""));
  }

  Json rows = Json::array();
  for (int rc = first_step(db, statement.get());; rc = sqlite3_step(statement.get())) {
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return failure(db);
    Json row = Json::object();
    // A repeated column name keeps its first place and takes the later value.
    for (int column = 0; column < columns; ++column)
      row[names[static_cast<std::size_t>(column)]] = column_value(statement.get(), column);
    rows.push_back(std::move(row));
  }
  return {true, std::move(rows)};
}

Outcome run_execute(sqlite3* db, const std::string& query, const Json& values) {
  SqliteStatement statement;
  if (auto failed = prepare(db, query, statement)) return std::move(*failed);
  if (statement) {
    if (!bind_values(statement.get(), values)) return failure(db);
    int rc = first_step(db, statement.get());
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement.get());  // rows of a PRAGMA or a RETURNING clause are not answered
    if (rc != SQLITE_DONE) return failure(db);
  }
  const std::int64_t affected = statement ? sqlite3_changes64(db) : 0;
  return {true, Json::array({affected, static_cast<std::int64_t>(sqlite3_last_insert_rowid(db))})};
}

Outcome run_batch(sqlite3* db, const Json& statements) {
  // IMMEDIATE takes the write lock now (waiting out the busy timeout), so the
  // batch cannot fail half-way for another writer.
  if (!run_plain(db, "BEGIN IMMEDIATE")) return failure(db);
  static const Json kNoValues = Json::array();
  std::int64_t affected = 0;
  for (const Json& item : statements) {
    const Json& values = item.contains("values") ? item.at("values") : kNoValues;
    Outcome outcome = run_execute(db, item.at("query").get_ref<const std::string&>(), values);
    if (outcome.ok && sqlite3_get_autocommit(db))
      outcome = {false, Json("a statement of a batch may not end its transaction")};
    if (!outcome.ok) {
      roll_back(db);
      return outcome;
    }
    affected += outcome.value.at(0).get<std::int64_t>();
  }
  if (!run_plain(db, "COMMIT")) {
    Outcome failed = failure(db);
    roll_back(db);
    return failed;
  }
  return {true, Json::array({affected, static_cast<std::int64_t>(sqlite3_last_insert_rowid(db))})};
}

Outcome end_open_transaction(sqlite3* db, Outcome outcome) {
  if (sqlite3_get_autocommit(db)) return outcome;
  roll_back(db);
  return {false, Json("a statement may not leave a transaction open; the page's batch runs one")};
}

}  // namespace varu
