#include "host/sql/sql_connection.h"

#include <strings.h>

#include <algorithm>
#include <atomic>

namespace varu {

namespace {

std::atomic<bool> lock_waits_ended{false};

// SQLite's busy timeout, looking at stop_lock_waits between short sleeps.
// As SQLite's own, it counts the time asleep (a machine busy with other work
// does not shorten the wait). `count` is how often it was called for this
// one wait; a connection runs on one worker at a time, so the wait's sum is
// the thread's own.
int wait_for_lock(void*, int count) {
  thread_local int slept_ms = 0;
  if (count == 0) slept_ms = 0;
  if (lock_waits_ended.load() || slept_ms >= kSqlBusyTimeoutMs) return 0;
  const int pause_ms = std::min({count + 1, 10, kSqlBusyTimeoutMs - slept_ms});
  sqlite3_sleep(pause_ms);
  slept_ms += pause_ms;
  return lock_waits_ended.load() ? 0 : 1;
}

// True while one of the connection's statements is running: a statement
// prepared then is SQLite's own work for it, not a page's text.
bool inside_running_statement(sqlite3* db) {
  for (sqlite3_stmt* statement = sqlite3_next_stmt(db, nullptr); statement;
       statement = sqlite3_next_stmt(db, statement))
    if (sqlite3_stmt_busy(statement)) return true;
  return false;
}

// Pages reach one database file and nothing else. ATTACH (a page's own, or the
// one VACUUM INTO runs for its target) would open, create or read any file the
// process can reach, and DETACH undoes nothing a page may do; the pragmas that
// point SQLite's files at another folder go the same way. Plain VACUUM builds
// its copy in an unnamed temporary database that it attaches while running,
// so that one attach is let through.
int keep_to_own_file(void* user_data, int action, const char* first, const char* second, const char*, const char*) {
  auto* db = static_cast<sqlite3*>(user_data);
  switch (action) {
    case SQLITE_ATTACH:
      return first && first[0] == '\0' && inside_running_statement(db) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DETACH:
      return SQLITE_DENY;
    case SQLITE_PRAGMA:
      if (!first || !second) return SQLITE_OK;  // only setting a folder moves files
      return ::strcasecmp(first, "temp_store_directory") == 0 || ::strcasecmp(first, "data_store_directory") == 0
                 ? SQLITE_DENY
                 : SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

}  // namespace

SqliteConnection open_sql_connection(const std::filesystem::path& file, std::string& error, bool create) {
  sqlite3* raw = nullptr;
  // NOMUTEX: a connection only ever runs on one worker thread at a time.
  const int rc = sqlite3_open_v2(file.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteConnection connection(raw);  // sqlite3_open_v2 may hand back a handle even when it fails
  if (rc != SQLITE_OK) {
    error = connection ? sqlite3_errmsg(connection.get()) : sqlite3_errstr(rc);
    return nullptr;
  }
  sqlite3_busy_handler(connection.get(), wait_for_lock, nullptr);
  if (sqlite3_set_authorizer(connection.get(), keep_to_own_file, connection.get()) != SQLITE_OK) {
    error = sqlite3_errmsg(connection.get());
    return nullptr;
  }
  return connection;
}

void stop_lock_waits() { lock_waits_ended.store(true); }
bool lock_waits_stopped() { return lock_waits_ended.load(); }

}  // namespace varu
