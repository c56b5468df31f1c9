#include "sql_connection.h"

namespace varu {

SqliteConnection open_sql_connection(const std::filesystem::path& file, std::string& error) {
  sqlite3* raw = nullptr;
  // NOMUTEX: a connection only ever runs on the one worker thread that owns it.
  const int rc = sqlite3_open_v2(file.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteConnection connection(raw);  // sqlite3_open_v2 may hand back a handle even when it fails
  if (rc != SQLITE_OK) {
    error = connection ? sqlite3_errmsg(connection.get()) : sqlite3_errstr(rc);
    return nullptr;
  }
  sqlite3_busy_timeout(connection.get(), kSqlBusyTimeoutMs);
  return connection;
}

}  // namespace varu
