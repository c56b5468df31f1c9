#pragma once
// Owning handles for SQLite connections and statements, and opening a connection
// the way every SQL worker uses it.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

namespace varu {

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;

struct SqliteFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteFinalizer>;

// How long a statement waits for another connection's lock before it fails.
inline constexpr int kSqlBusyTimeoutMs = 5000;

// Ends every wait for another connection's lock now, and every later one as
// it begins: the statement fails as a lock held past the busy timeout does.
// For the program's end, when no page waits for an answer any more and the
// connections must close without sitting out the timeout.
void stop_lock_waits();
bool lock_waits_stopped();

// What a statement that would reach another file than the connection's own
// answers: ATTACH, DETACH, VACUUM INTO, or a pragma moving SQLite's files.
inline constexpr const char* kSqlOtherFileRefused =
    "not authorized: a page's SQL may only use its own database file (ATTACH, DETACH and VACUUM INTO are refused)";

// Opens the database file for reading and writing (creating it when missing,
// unless `create` is false), with the busy timeout set and statements that
// reach other files refused. On failure answers null and puts SQLite's reason
// into `error`. A file that cannot be written opens read-only, as SQLite does.
SqliteConnection open_sql_connection(const std::filesystem::path& file, std::string& error, bool create = true);

}  // namespace varu
