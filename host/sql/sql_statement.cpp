#include "host/sql/sql_statement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

// Writes one column's value as JSON text, as the host's JSON writer writes
// the same value: integers and floats in their shortest form (a float that is
// not finite as null), text with ill-formed UTF-8 repaired, a blob as the
// list of its bytes.
void append_column_json(std::string& out, sqlite3_stmt* statement, int column) {
  char number[64];
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: {
      const auto end = std::to_chars(number, number + sizeof number, sqlite3_column_int64(statement, column)).ptr;
      out.append(number, end);
      return;
    }
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(statement, column);
      if (!std::isfinite(value)) {
        out += "null";
        return;
      }
      out.append(number, nlohmann::detail::to_chars(number, number + sizeof number, value));
      return;
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      append_json_string(out, text ? std::string_view(text, size) : std::string_view());
      return;
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      const int size = sqlite3_column_bytes(statement, column);
      out += '[';
      for (int i = 0; i < size; ++i) {
        if (i > 0) out += ',';
        out.append(number, std::to_chars(number, number + sizeof number, bytes[i]).ptr);
      }
      out += ']';
      return;
    }
    default:
      out += "null";
  }
}

// A row object's members: each name once, in the place of its first column,
// with the value of its last (as assigning the columns in order would give).
struct RowMember {
  std::string key;  // the name as JSON text and its colon: "name":
  int column;
};

std::vector<RowMember> row_members(sqlite3_stmt* statement) {
  const int columns = sqlite3_column_count(statement);
  std::vector<std::string> names;
  std::vector<RowMember> members;
  for (int column = 0; column < columns; ++column) {
    const char* name = sqlite3_column_name(statement, column);
    std::string valid = to_valid_utf8(name ? name : "");
    const auto found = std::find(names.begin(), names.end(), valid);
    if (found != names.end()) {
      members[static_cast<std::size_t>(found - names.begin())].column = column;
      continue;
    }
    std::string key;
    append_json_string(key, valid);
    key += ':';
    members.push_back({std::move(key), column});
    names.push_back(std::move(valid));
  }
  return members;
}

}  // namespace

// The rows are written straight into the answer's JSON text: a Json tree of
// every row would copy each text once more and then be walked to write it.
Outcome run_select(sqlite3* db, const std::string& query, const Json& values) {
  SqliteStatement statement;
  if (auto failed = prepare(db, query, statement)) return std::move(*failed);
  if (!statement) return {true, Json::array()};
  if (!bind_values(statement.get(), values)) return failure(db);

  const std::vector<RowMember> members = row_members(statement.get());
  std::string rows = "[";
  for (int rc = first_step(db, statement.get());; rc = sqlite3_step(statement.get())) {
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return failure(db);
    if (rows.size() > 1) rows += ',';
    rows += '{';
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) rows += ',';
      rows += members[i].key;
      append_column_json(rows, statement.get(), members[i].column);
    }
    rows += '}';
  }
  rows += ']';
  return {true, Json(), std::move(rows)};
}

namespace {

// Runs a prepared statement once with `values`; answers the rows it wrote.
// sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so a
// statement that wrote nothing (a CREATE, a DROP) counts none, not that one's.
std::optional<std::int64_t> run_once(sqlite3* db, sqlite3_stmt* statement, const Json& values) {
  const std::int64_t before = sqlite3_total_changes64(db);
  if (!bind_values(statement, values)) return std::nullopt;
  int rc = first_step(db, statement);
  while (rc == SQLITE_ROW) rc = sqlite3_step(statement);  // rows of a PRAGMA or a RETURNING clause are not answered
  if (rc != SQLITE_DONE) return std::nullopt;
  return sqlite3_total_changes64(db) == before ? 0 : sqlite3_changes64(db);
}

Outcome written(sqlite3* db, std::int64_t affected) {
  return {true, Json::array({affected, static_cast<std::int64_t>(sqlite3_last_insert_rowid(db))})};
}

// One statement prepared once and run for every list of values in `rows`, as
// a batch gives many rows of one kind.
Outcome run_rows(sqlite3* db, const std::string& query, const Json& rows) {
  SqliteStatement statement;
  if (auto failed = prepare(db, query, statement)) return std::move(*failed);
  std::int64_t affected = 0;
  if (!statement) return written(db, affected);
  for (const Json& values : rows) {
    const auto changed = run_once(db, statement.get(), values);
    if (!changed) return failure(db);
    affected += *changed;
    sqlite3_reset(statement.get());
    sqlite3_clear_bindings(statement.get());
  }
  return written(db, affected);
}

}  // namespace

Outcome run_execute(sqlite3* db, const std::string& query, const Json& values) {
  SqliteStatement statement;
  if (auto failed = prepare(db, query, statement)) return std::move(*failed);
  if (!statement) return written(db, 0);
  const auto changed = run_once(db, statement.get(), values);
  if (!changed) return failure(db);
  return written(db, *changed);
}

Outcome run_batch(sqlite3* db, const Json& statements) {
  // IMMEDIATE takes the write lock now (waiting out the busy timeout), so the
  // batch cannot fail half-way for another writer.
  if (!run_plain(db, "BEGIN IMMEDIATE")) return failure(db);
  static const Json kNoValues = Json::array();
  std::int64_t affected = 0;
  for (const Json& item : statements) {
    const std::string& query = item.at("query").get_ref<const std::string&>();
    Outcome outcome = item.contains("rows") ? run_rows(db, query, item.at("rows"))
                                            : run_execute(db, query, item.contains("values") ? item.at("values") : kNoValues);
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
