#pragma once
// A before-close hook set in the real program's page through the WebDriver
// client, and what it wrote into notes.db.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace varu::testing {

// Sets the current page's before-close hook (arguments: a value and a delay
// in milliseconds): after the delay it writes the value into notes.db through
// the SQL bridge (or it never settles when the value is empty). It stays the
// page's hook whatever the page sets later.
inline constexpr const char* kSetHook = R"JS(
const [value, delayMs, done] = arguments;
const ipc = window.__VARU_IPC__;
const hook = value === '' ? () => new Promise(() => {}) : async () => {
  await new Promise((r) => setTimeout(r, delayMs));
  const db = await ipc.invoke('plugin:sql|load', { db: 'sqlite:notes.db' });
  await ipc.invoke('plugin:sql|execute', { db, query: 'INSERT INTO hook_check (v) VALUES ($1)', values: [value] });
};
// The page's own start-up may set its hook later; that assignment is ignored.
Object.defineProperty(window, '__VARU_BEFORE_CLOSE__', { get: () => hook, set: () => {}, configurable: true });
ipc.invoke('plugin:sql|load', { db: 'sqlite:notes.db' })
  .then((db) => ipc.invoke('plugin:sql|execute', { db, query: 'CREATE TABLE IF NOT EXISTS hook_check (v TEXT)', values: [] }))
  .then(() => done('set'), (e) => done(String(e)));
)JS";

// The values of table hook_check in notes.db, in insertion order.
inline std::vector<std::string> hook_rows(const std::filesystem::path& home) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  const std::filesystem::path path = home / ".config/com.divaverir.varunotes/notes.db";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT v FROM hook_check ORDER BY rowid", -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return out;
}

}  // namespace varu::testing
