// The SQL bridge as pages use it: load, select, execute and close over real
// database files in a temporary folder.
#include "host/sql/sql_bridge.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/base/utf8_text.h"
#include "host/sql/sql_connection.h"
#include "host/sql/sql_pool.h"

#include <sqlite3.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using varu::Caller;
using varu::Json;
using varu::Operations;
using varu::Outcome;
using varu::Responder;
using varu::SqlBridge;

namespace {

// A fresh folder for one test, removed afterwards.
class TempFolder {
 public:
  // mkdtemp fills in the XXXXXX in place and creates a folder with a unique name, so the pattern
  // has to sit in a writable buffer.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "varu-sql-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // The error_code overload keeps the destructor from throwing when removal fails.
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A responder whose answer the test can wait for.
struct PendingAnswer {
  // Declared first, so the future and the responder below can be built from it; the shared_ptr
  // keeps the promise alive for as long as the responder holds a copy, wherever that responder
  // ends up.
  std::shared_ptr<std::promise<Outcome>> promise = std::make_shared<std::promise<Outcome>>();
  std::future<Outcome> future = promise->get_future();
  Responder responder{[p = promise](Outcome outcome) { p->set_value(std::move(outcome)); }};

  Outcome wait() {
    // A bound on the wait, so a lost answer fails the test instead of hanging it.
    if (future.wait_for(20s) != std::future_status::ready) return {false, Json("test: no answer within 20 s")};
    return future.get();
  }
};

// The page operation `operation` of the bridge, as the router calls it.
void invoke(SqlBridge& bridge, std::string_view operation, const Json& args, Responder responder) {
  // A fresh operation table is built for each call, and the request is dispatched under the key
  // ("sql", operation).
  Operations operations;
  register_sql_operations(operations, bridge);
  operations.invoke(Operations::key("sql", operation), args, Caller{"main", "main", true}, std::move(responder));
}

// The answer with a value given as JSON text read back into `value`.
Outcome call(SqlBridge& bridge, std::string_view operation, const Json& args) {
  PendingAnswer pending;
  invoke(bridge, operation, args, std::move(pending.responder));
  Outcome outcome = pending.wait();
  // Some answers carry ready-written JSON text instead of a value; it is parsed back so the tests
  // can compare values.
  if (outcome.json_text) outcome.value = Json::parse(*outcome.json_text);
  return outcome;
}

// The error text of a failed outcome, or an empty string when the outcome is ok.
std::string error_of(const Outcome& outcome) { return outcome.ok ? "" : outcome.value.get<std::string>(); }

class SqlBridgeTest : public ::testing::Test {
 protected:
  TempFolder temp;
  // The bridge's folder is a "config" subfolder that does not exist yet, so the tests can see the
  // bridge create it.
  fs::path folder = temp.path() / "config";
  // Declared after temp and folder, so it is built from a path that already exists.
  SqlBridge bridge{folder};

  // Returns the handle string a load answers, or an empty string after recording a failure.
  std::string load(const std::string& url = "sqlite:notes.db") {
    Outcome answer = call(bridge, "load", {{"db", url}});
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.ok ? answer.value.get<std::string>() : "";
  }
  Json select(const std::string& db, const std::string& query, Json values = Json::array()) {
    Outcome answer = call(bridge, "select", {{"db", db}, {"query", query}, {"values", std::move(values)}});
    EXPECT_TRUE(answer.ok) << query << ": " << answer.value;
    return answer.value;
  }
  Json execute(const std::string& db, const std::string& query, Json values = Json::array()) {
    Outcome answer = call(bridge, "execute", {{"db", db}, {"query", query}, {"values", std::move(values)}});
    EXPECT_TRUE(answer.ok) << query << ": " << answer.value;
    return answer.value;
  }
};

TEST_F(SqlBridgeTest, PreloadCreatesTheFolderAndTheFile) {
  ASSERT_FALSE(fs::exists(folder));
  // preload answers nullopt on success and an error text otherwise.
  EXPECT_EQ(bridge.preload("sqlite:notes.db"), std::nullopt);
  EXPECT_TRUE(fs::is_regular_file(folder / "notes.db"));
  // A preloaded file is served to later loads.
  const std::string db = load();
  // The handle from a later load works on the file the preload created.
  EXPECT_EQ(select(db, "SELECT 1 AS one"), Json::parse(R"([{"one":1}])"));
}

TEST_F(SqlBridgeTest, PreloadReportsAFileThatCannotBeOpened) {
  // A folder at the file's path makes the open fail; the error names the URL, and a later load is
  // refused as well.
  fs::create_directories(folder / "notes.db");  // a folder where the file should be
  const auto error = bridge.preload("sqlite:notes.db");
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("sqlite:notes.db"), std::string::npos) << *error;
  EXPECT_FALSE(call(bridge, "load", {{"db", "sqlite:notes.db"}}).ok);
}

TEST_F(SqlBridgeTest, RefusesUrlsThatLeaveTheFolderOrAreNotSqlite) {
  // Refused: a parent path, an absolute path, a subfolder, "." and "..", an empty name, another
  // scheme, no scheme, and an upper-case scheme. Only a bare file name after "sqlite:" is
  // accepted.
  const char* urls[] = {"sqlite:../escaped.db", "sqlite:/tmp/varu-escaped.db", "sqlite:sub/notes.db",
                        "sqlite:..",            "sqlite:.",                    "sqlite:",
                        "postgres://host/db",   "notes.db",                    "SQLITE:notes.db"};
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    EXPECT_TRUE(bridge.preload(url).has_value());
    const Outcome answer = call(bridge, "load", {{"db", url}});
    EXPECT_FALSE(answer.ok);
    EXPECT_FALSE(error_of(answer).empty());
  }
  // No refused URL created a file, either beside the temp folder or at the absolute path.
  EXPECT_FALSE(fs::exists(temp.path() / "escaped.db"));
  EXPECT_FALSE(fs::exists("/tmp/varu-escaped.db"));
}

TEST_F(SqlBridgeTest, BoundValuesReadBackWithTheirColumnTypes) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, any)");
  struct Case {
    const char* column;
    Json bound;
    Json expected;
    // Checked apart from the value, since a value comparison alone need not tell 1 from 1.0.
    bool integer;  // must arrive as a JSON integer
  };
  // A REAL column reads integer 100 back as 100.0; an INTEGER column turns 1.0 into integer 1 but
  // keeps 1.5; an integer past 32 bits stays exact; booleans store as the text "true" and "false",
  // and arrays and objects as their JSON text.
  const Case cases[] = {
      {"r", 100, 100.0, false},
      {"r", 2.25, 2.25, false},
      {"i", 1, 1, true},
      {"i", 1.0, 1, true},
      {"i", 1.5, 1.5, false},
      {"i", 1700000000123, 1700000000123, true},
      {"s", nullptr, nullptr, false},
      {"s", R"(it's "quoted"? yes)", R"(it's "quoted"? yes)", false},
      {"s", "多语言 ✓", "多语言 ✓", false},
      {"s", true, "true", false},
      {"s", false, "false", false},
      {"s", Json::parse("[1,\"a\"]"), "[1,\"a\"]", false},
      {"s", Json::parse(R"({"k":[true]})"), R"({"k":[true]})", false},
      {"any", 3, 3.0, false},  // no affinity: every number is bound as a double
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " <- " + c.bound.dump());
    // An execute answers [rows affected, last insert id]; at(1) is the new row's id, used to read
    // back just that row.
    const Json done = execute(db, std::string("INSERT INTO t (") + c.column + ") VALUES (?)", Json::array({c.bound}));
    const Json rows = select(db, std::string("SELECT ") + c.column + " AS v FROM t WHERE id = ?",
                             Json::array({done.at(1)}));
    ASSERT_EQ(rows.size(), 1u);
    const Json& value = rows[0]["v"];
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(value.is_number_integer(), c.integer);
  }
}

TEST_F(SqlBridgeTest, MarksInsideSqlTextAreNotParameters) {
  const std::string db = load();
  // The ? inside the quoted literal is text, so the single bound value goes to the one real
  // parameter.
  EXPECT_EQ(select(db, "SELECT 'what?' AS q, ? AS v", Json::array({"x?"})),
            Json::parse(R"([{"q":"what?","v":"x?"}])"));
}

// Missing values bind as null, a missing values key binds every parameter as null, and surplus
// values are dropped; the untyped columns read 7 back as 7.0, since numbers are bound as doubles.
TEST_F(SqlBridgeTest, MissingValuesBindAsNull) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (a, b)");
  execute(db, "INSERT INTO t VALUES (?, ?)", Json::array({7}));
  ASSERT_TRUE(call(bridge, "execute", {{"db", db}, {"query", "INSERT INTO t VALUES (?, ?)"}}).ok);
  execute(db, "INSERT INTO t VALUES (?, ?)", Json::array({1, 2, 3}));  // surplus values are ignored
  EXPECT_EQ(select(db, "SELECT a, b FROM t ORDER BY rowid"),
            Json::parse(R"([{"a":7.0,"b":null},{"a":null,"b":null},{"a":1.0,"b":2.0}])"));
}

TEST_F(SqlBridgeTest, RowObjectsKeepResultColumnOrder) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (z INTEGER, a TEXT, m REAL)");
  execute(db, "INSERT INTO t VALUES (1, 'x', 0.5)");
  // Compared as written text, because the key order of an object is what is being checked.
  EXPECT_EQ(varu::dump_json(select(db, "SELECT * FROM t")), R"([{"z":1,"a":"x","m":0.5}])");
  EXPECT_EQ(varu::dump_json(select(db, "SELECT m, z, a FROM t")), R"([{"m":0.5,"z":1,"a":"x"}])");
  // A repeated name keeps its first place and takes the later value.
  EXPECT_EQ(varu::dump_json(select(db, "SELECT 1 AS x, 2 AS y, 3 AS x")), R"([{"x":3,"y":2}])");
}

TEST_F(SqlBridgeTest, RowsComeInQueryOrder) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (n INTEGER)");
  for (int n : {3, 1, 2}) execute(db, "INSERT INTO t VALUES (?)", Json::array({n}));
  EXPECT_EQ(select(db, "SELECT n FROM t ORDER BY n DESC"), Json::parse(R"([{"n":3},{"n":2},{"n":1}])"));
  EXPECT_EQ(select(db, "SELECT n FROM t WHERE n > 5"), Json::array());
}

TEST_F(SqlBridgeTest, ResultValuesOfEveryStorageClass) {
  const std::string db = load();
  // A blob reads as an array of byte values, and text with invalid UTF-8 has each bad byte
  // replaced by U+FFFD.
  const Json rows = select(db, "SELECT X'00FF10' AS b, CAST(X'41FF42' AS TEXT) AS bad, NULL AS n, 2.5 AS r");
  EXPECT_EQ(rows, Json::parse(R"([{"b":[0,255,16],"bad":"A\ufffdB","n":null,"r":2.5}])"));
}

// The rows of `query` built as a Json tree, a column at a time, and written
// by the JSON writer: the answer the bridge's own writing must equal byte for byte.
std::string rows_as_tree(const fs::path& file, const std::string& query) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr);
  Json rows = Json::array();
  while (sqlite3_step(statement) == SQLITE_ROW) {
    Json row = Json::object();
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      Json value;
      switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: value = static_cast<std::int64_t>(sqlite3_column_int64(statement, column)); break;
        case SQLITE_FLOAT: value = sqlite3_column_double(statement, column); break;
        case SQLITE_TEXT: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
          // The text is taken with its byte length, so NUL bytes inside it are kept.
          value = varu::to_valid_utf8(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
          break;
        }
        case SQLITE_BLOB: {
          value = Json::array();
          const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
          for (int i = 0; i < sqlite3_column_bytes(statement, column); ++i) value.push_back(bytes[i]);
          break;
        }
        default: value = nullptr;
      }
      // Assigning by name means a repeated column name keeps its first place and takes the later
      // value.
      row[varu::to_valid_utf8(sqlite3_column_name(statement, column))] = std::move(value);
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return varu::dump_json(rows);
}

TEST_F(SqlBridgeTest, SelectWritesTheTextTheRowTreeWrote) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, v)");
  // Values that stress the writer: a NUL byte, characters that need escapes, four-byte characters,
  // invalid UTF-8 at the start, middle and end, encoded lone surrogates and a pair, overlong and
  // cut-short sequences, a long string with a two-byte character inside, 2^53 + 1, -0.0, very
  // small and very large doubles, and null.
  const Json values[] = {
      "plain text", std::string("nul\0inside", 10), "quotes \" backslash \\ line\nfeed\ttab\b\f\x01\x1F\x7F /",
      "\xF0\x9F\x93\x9D four bytes \xE7\x93\xA6\xE9\xB2\x81", "\xFF" "invalid first", "invalid \x80 middle",
      "invalid last \xFE", "lone high \xED\xA0\xBD half", "lone low \xED\xB3\x9D", "pair \xED\xA0\xBD\xED\xB3\x9D",
      "overlong \xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF", "cut short \xE2\x82 and \xF0\x9F\x93", "",
      std::string(3000, 'x') + "\xC3\xA9" + std::string(2000, 'y'),
      0, -1, 9007199254740993.0, 1.5, 100.0, -0.0, 0.1, 1e-7, 1e300, 2.5e-308, nullptr};
  for (const Json& value : values) execute(db, "INSERT INTO t (v) VALUES (?)", Json::array({value}));
  // Values that cannot be bound from JSON: both int64 extremes, ±infinity through 1e999, an empty
  // blob, a blob, and text with invalid bytes.
  execute(db, "INSERT INTO t (v) VALUES (9223372036854775807), (-9223372036854775807 - 1), (1e999), (-1e999), "
              "(X''), (X'00FF10'), (CAST(X'41FF42' AS TEXT))");
  // Queries covering every column, repeated and renamed columns with quotes, a backslash and an
  // invalid byte in their names, an empty result, and one repeated name.
  const std::string queries[] = {
      "SELECT * FROM t ORDER BY id",
      "SELECT v, id, v AS id, typeof(v) AS \"ty\xFFpe\", v AS \"\xE5\x90\x8D\", 1 AS \"q\"\"b\\s\" FROM t ORDER BY id",
      "SELECT * FROM t WHERE id < 0",
      "SELECT 1 AS x, 2 AS y, 3 AS x",
  };
  for (const std::string& query : queries) {
    SCOPED_TRACE(query);
    PendingAnswer pending;
    invoke(bridge, "select", {{"db", db}, {"query", query}, {"values", Json::array()}}, std::move(pending.responder));
    const Outcome answer = pending.wait();
    ASSERT_TRUE(answer.ok) << answer.value;
    // A select answers as ready-written text, which has to equal the reference writer's output
    // byte for byte.
    ASSERT_TRUE(answer.json_text.has_value());
    EXPECT_EQ(*answer.json_text, rows_as_tree(folder / "notes.db", query));
  }
}

TEST_F(SqlBridgeTest, ExecuteAnswersRowsAffectedAndLastInsertId) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, n INTEGER)");
  // Each insert affects 1 row and gets the next id, 1 and then 2; the update then matches both
  // rows, so it affects 2.
  EXPECT_EQ(execute(db, "INSERT INTO t (n) VALUES (?)", Json::array({5})), Json::array({1, 1}));
  EXPECT_EQ(execute(db, "INSERT INTO t (n) VALUES (?)", Json::array({5})), Json::array({1, 2}));
  EXPECT_EQ(execute(db, "UPDATE t SET n = 6 WHERE n = ?", Json::array({5})).at(0), 2);
}

TEST_F(SqlBridgeTest, WalModeCanBeSetThroughExecuteAndSelect) {
  const std::string db = load();
  execute(db, "PRAGMA journal_mode=WAL");
  EXPECT_EQ(select(db, "PRAGMA journal_mode"), Json::parse(R"([{"journal_mode":"wal"}])"));
  EXPECT_EQ(select(db, "PRAGMA journal_mode=WAL"), Json::parse(R"([{"journal_mode":"wal"}])"));
}

TEST_F(SqlBridgeTest, OnlyTheFirstStatementOfATextRuns) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (n INTEGER)");
  // Only the INSERT runs; the DROP after the semicolon is ignored, so the table survives.
  execute(db, "INSERT INTO t VALUES (1); DROP TABLE t");
  EXPECT_EQ(select(db, "SELECT n FROM t"), Json::parse(R"([{"n":1}])"));
  // Nothing to run at all is not an error.
  EXPECT_EQ(select(db, "  -- nothing"), Json::array());
}

TEST_F(SqlBridgeTest, SqliteFailuresAnswerItsMessage) {
  const std::string db = load();
  struct Case {
    const char* operation;
    const char* query;
    const char* message;
  };
  // Each answer holds SQLite's message; find is used because the answer may carry more text around
  // it.
  const Case cases[] = {
      {"select", "SELECT * FROM notes", "no such table: notes"},
      {"execute", "INSERT INTO notes (id) VALUES (1)", "no such table: notes"},
      {"select", "SELEC nonsense", "syntax error"},
      {"execute", "CREATE TABLE", "incomplete input"},
      {"execute", "INSERT INTO u VALUES (NULL)", "NOT NULL constraint failed: u.a"},
  };
  // Created before the loop, for the NOT NULL case only.
  execute(db, "CREATE TABLE u (a NOT NULL)");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const Outcome answer = call(bridge, c.operation, {{"db", db}, {"query", c.query}, {"values", Json::array()}});
    ASSERT_FALSE(answer.ok);
    EXPECT_NE(error_of(answer).find(c.message), std::string::npos) << error_of(answer);
  }
  // The connection that failed keeps serving.
  EXPECT_EQ(select(db, "SELECT 1 AS one"), Json::parse(R"([{"one":1}])"));
}

TEST_F(SqlBridgeTest, ArgumentErrorsNameTheKeyAndTheCommand) {
  const std::string db = load();
  struct Case {
    const char* operation;
    Json args;
    const char* error;
  };
  // Keys are reported in the order db, query, values: missing keys, a wrong type with the bad
  // value described, and an array given instead of a map all read as a missing db; values must be
  // a sequence.
  const Case cases[] = {
      {"select", Json::object({{"query", "SELECT 1"}}),
       "invalid args `db` for command `select`: command select missing required key db"},
      {"execute", Json::object({{"db", db}}),
       "invalid args `query` for command `execute`: command execute missing required key query"},
      {"load", Json::object(), "invalid args `db` for command `load`: command load missing required key db"},
      {"close", Json::array(), "invalid args `db` for command `close`: command close missing required key db"},
      {"select", Json::object({{"db", 7}, {"query", "SELECT 1"}}),
       "invalid args `db` for command `select`: invalid type: integer `7`, expected a string"},
      {"execute", Json::object({{"db", db}, {"query", nullptr}}),
       "invalid args `query` for command `execute`: invalid type: null, expected a string"},
      {"select", Json::object({{"db", db}, {"query", "SELECT ?"}, {"values", Json::object({{"a", 1}})}}),
       "invalid args `values` for command `select`: invalid type: map, expected a sequence"},
      {"select", Json::object({{"db", db}, {"query", "SELECT ?"}, {"values", "x"}}),
       "invalid args `values` for command `select`: invalid type: string \"x\", expected a sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    const Outcome answer = call(bridge, c.operation, c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(error_of(answer), c.error);
  }
  // An operation name the bridge does not register is refused.
  EXPECT_FALSE(call(bridge, "drop", {{"db", db}}).ok);
}

// An execute that carries a "batch" array of statements in place of a query.
Outcome batch(SqlBridge& bridge, const std::string& db, Json statements) {
  return call(bridge, "execute", {{"db", db}, {"batch", std::move(statements)}});
}

// One batch statement with its query and values.
Json statement(const char* query, Json values = Json::array()) { return {{"query", query}, {"values", std::move(values)}}; }

TEST_F(SqlBridgeTest, ABatchCommitsEveryStatementTogether) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)");
  execute(db, "INSERT INTO t (n) VALUES (0)");
  const Outcome answer = batch(bridge, db,
                               Json::array({statement("DELETE FROM t"),
                                            statement("INSERT INTO t (id, n) VALUES (?, ?)", Json::array({4, 1})),
                                            Json{{"query", "INSERT INTO t (n) VALUES (2)"}},  // values may be left out
                                            statement("UPDATE t SET n = n * 10")}));
  ASSERT_TRUE(answer.ok) << answer.value;
  // 1 deleted, 1 + 1 inserted and 2 updated make 5 affected; the second insert took id 5, the one
  // after 4, which is the last insert id.
  EXPECT_EQ(answer.value, Json::array({5, 5}));  // 1 deleted + 2 inserted + 2 updated; the last row id
  // Another handle (another connection, perhaps) sees the committed rows.
  EXPECT_EQ(select(load(), "SELECT id, n FROM t ORDER BY id"), Json::parse(R"([{"id":4,"n":10},{"id":5,"n":20}])"));
  // Nothing to run: nothing affected. Its last insert id is that of whichever
  // pooled connection ran it, so the test leaves it alone.
  EXPECT_EQ(batch(bridge, db, Json::array()).value.at(0), 0);
}

Json rows_statement(const char* query, Json rows) { return {{"query", query}, {"rows", std::move(rows)}}; }

TEST_F(SqlBridgeTest, ABatchStatementRunsOnceForEachOfItsRows) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER)");
  execute(db, "INSERT INTO t VALUES (1, 1)");
  const Outcome answer = batch(
      bridge, db,
      Json::array({rows_statement("INSERT OR REPLACE INTO t VALUES (?1, ?2)",
                                  Json::array({Json::array({1, 10}), Json::array({7, 70}), Json::array({8})})),
                   // a statement that writes no row counts none, not the count of the one before it
                   statement("CREATE TEMP TABLE seen AS SELECT id FROM t"),
                   rows_statement("UPDATE t SET n = n + 1 WHERE id = ?", Json::array({Json::array({7}), Json::array({99})})),
                   statement("DROP TABLE temp.seen")}));
  ASSERT_TRUE(answer.ok) << answer.value;
  // 3 inserted or replaced, plus 1 updated, since id 99 matches no row: 4.
  EXPECT_EQ(answer.value.at(0), 4);  // 3 inserted or replaced + 1 updated
  EXPECT_EQ(select(load(), "SELECT id, n FROM t ORDER BY id"),
            Json::parse(R"([{"id":1,"n":10},{"id":7,"n":71},{"id":8,"n":null}])"));
  // a failing row undoes the rows before it and the whole batch
  const Json before = select(db, "SELECT * FROM t ORDER BY id");
  const Outcome failed = batch(bridge, db,
                               Json::array({rows_statement("INSERT INTO t VALUES (?, ?)",
                                                           Json::array({Json::array({20, 1}), Json::array({1, 2})}))}));
  EXPECT_NE(error_of(failed).find("UNIQUE constraint failed"), std::string::npos) << error_of(failed);
  EXPECT_EQ(select(load(), "SELECT * FROM t ORDER BY id"), before);
}

TEST_F(SqlBridgeTest, AFailingStatementUndoesTheWholeBatch) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER NOT NULL)");
  execute(db, "INSERT INTO t VALUES (1, 1)");
  const Json before = select(db, "SELECT * FROM t");
  struct Case {
    const char* name;
    Json statements;
    const char* error;
  };
  // Cases: a constraint at the third statement, a syntax error, and a BEGIN inside the batch's own
  // transaction, with SQLite's message for each.
  const Case cases[] = {
      {"a constraint", Json::array({statement("DELETE FROM t"), statement("INSERT INTO t VALUES (2, 2)"),
                                    statement("INSERT INTO t VALUES (3, NULL)")}),
       "NOT NULL constraint failed: t.n"},
      {"a syntax error", Json::array({statement("DELETE FROM t"), statement("INSERT INTO")}), "incomplete input"},
      {"a nested begin", Json::array({statement("DELETE FROM t"), statement("BEGIN")}), "within a transaction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome answer = batch(bridge, db, c.statements);
    ASSERT_FALSE(answer.ok);
    EXPECT_NE(error_of(answer).find(c.error), std::string::npos) << error_of(answer);
    // After each failure the table is as it was before, read through a fresh handle.
    EXPECT_EQ(select(load(), "SELECT * FROM t"), before);
  }
  // The connection that failed is back in its normal state and keeps serving.
  execute(db, "INSERT INTO t VALUES (9, 9)");
  EXPECT_EQ(select(load(), "SELECT COUNT(*) AS c FROM t"), Json::parse(R"([{"c":2}])"));
  // A statement that ends the transaction itself has committed what came before it;
  // the batch answers the failure and the statements after it do not run.
  const Outcome ended = batch(bridge, db, Json::array({statement("DELETE FROM t WHERE id = 9"), statement("COMMIT"),
                                                       statement("DELETE FROM t")}));
  EXPECT_NE(error_of(ended).find("may not end its transaction"), std::string::npos) << error_of(ended);
  EXPECT_EQ(select(load(), "SELECT * FROM t"), before);
}

TEST_F(SqlBridgeTest, ABatchWaitsForAnotherWriterAndFailsWholeWhenItDoesNotLetGo) {
  const std::string db = load();
  execute(db, "PRAGMA journal_mode=WAL");
  execute(db, "CREATE TABLE t (n INTEGER)");
  // A raw connection of its own; BEGIN EXCLUSIVE holds the write lock until its COMMIT.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "notes.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  const Outcome held = batch(bridge, db, Json::array({statement("INSERT INTO t VALUES (1)")}));
  EXPECT_FALSE(held.ok);
  EXPECT_NE(error_of(held).find("locked"), std::string::npos) << error_of(held);
  // At least 4 s pass before the failure, so the batch waited on the lock before giving up.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 4s);  // the busy timeout, not at once
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  // Once the lock is released the same batch succeeds; a count of 1 shows the held batch wrote
  // nothing.
  EXPECT_TRUE(batch(bridge, db, Json::array({statement("INSERT INTO t VALUES (1)")})).ok);
  EXPECT_EQ(select(db, "SELECT COUNT(*) AS c FROM t"), Json::parse(R"([{"c":1}])"));
}

TEST_F(SqlBridgeTest, ABatchWithBadArgumentsRunsNothing) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (n INTEGER)");
  struct Case {
    Json statements;
    const char* error;
  };
  // Errors number statements and rows from 1: batch not a sequence, a non-map statement, no query
  // text, values not a sequence, a row not a sequence, rows not a sequence, and both values and
  // rows.
  const Case cases[] = {
      {Json("INSERT INTO t VALUES (1)"),
       "invalid args `batch` for command `execute`: invalid type: string \"INSERT INTO t VALUES (1)\", expected a sequence"},
      {Json::array({statement("INSERT INTO t VALUES (1)"), 7}),
       "invalid args `batch` for command `execute`: statement 2 is integer `7`, expected a map"},
      {Json::array({Json{{"values", Json::array()}}}),
       "invalid args `batch` for command `execute`: statement 1 has no query text"},
      {Json::array({Json{{"query", "INSERT INTO t VALUES (?)"}, {"values", 1}}}),
       "invalid args `batch` for command `execute`: statement 1 has values that are not a sequence"},
      {Json::array({Json{{"query", "INSERT INTO t VALUES (?)"}, {"rows", Json::array({1})}}}),
       "invalid args `batch` for command `execute`: statement 1 has row 1 that is not a sequence"},
      {Json::array({Json{{"query", "INSERT INTO t VALUES (?)"}, {"rows", Json::object()}}}),
       "invalid args `batch` for command `execute`: statement 1 has rows that are not a sequence"},
      {Json::array({Json{{"query", "INSERT INTO t VALUES (?)"}, {"values", Json::array()}, {"rows", Json::array()}}}),
       "invalid args `batch` for command `execute`: statement 1 has both values and rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statements.dump());
    const Outcome answer = batch(bridge, db, c.statements);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(error_of(answer), c.error);
  }
  // Even the batches with a valid first statement inserted nothing, so every argument is checked
  // before anything runs.
  EXPECT_EQ(select(db, "SELECT COUNT(*) AS c FROM t"), Json::parse(R"([{"c":0}])"));
}

// Connections serve every page in turn: a transaction one statement opened
// would hold back the writes of whichever page came next.
TEST_F(SqlBridgeTest, ASingleStatementCannotLeaveATransactionOpen) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (n INTEGER)");
  // Each statement that would leave a transaction open is refused with "transaction open", and an
  // insert on the same handle still works afterwards.
  for (const char* begin : {"BEGIN", "BEGIN IMMEDIATE", "SAVEPOINT s"}) {
    SCOPED_TRACE(begin);
    const Outcome answer = call(bridge, "execute", {{"db", db}, {"query", begin}});
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(error_of(answer).find("transaction open"), std::string::npos) << error_of(answer);
    execute(db, "INSERT INTO t VALUES (1)");
  }
  // Every insert was committed by itself: a connection of its own sees them.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder / "notes.db").c_str(), &other), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT COUNT(*) FROM t", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 3);
  sqlite3_finalize(count);
  sqlite3_close(other);
}

// Every file under `root`, relative to it, sorted.
std::vector<std::string> files_under(const fs::path& root) {
  std::vector<std::string> out;
  // Paths are relative to root and sorted, so the comparison does not depend on listing order.
  for (const auto& entry : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(entry.path(), root).string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(SqlBridgeTest, StatementsThatReachAnotherFileAreRefused) {
  const fs::path outside = temp.path() / "outside";
  fs::create_directories(outside);
  // A database beside the config folder, standing for another program's file.
  const std::string foreign = (temp.path() / "other-program.db").string();
  {  // another program's database that a page must not read
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &other), SQLITE_OK);
    sqlite3_exec(other, "CREATE TABLE secrets (v TEXT); INSERT INTO secrets VALUES ('hidden')", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  const std::string db = load();
  execute(db, "CREATE TABLE t (n INTEGER)");
  execute(db, "INSERT INTO t VALUES (1)");
  // A path inside outside, and a text quoted as an SQL literal.
  const auto in = [&](const char* name) { return (outside / name).string(); };
  const auto quoted = [](const std::string& text) { return "'" + text + "'"; };

  struct Case {
    const char* operation;  // "batch": the query as the one statement of a batch
    std::string query;
    Json values;
  };
  // Every way to reach another file is tried: ATTACH by literal, by bound parameter, by URI, of
  // the foreign file, of :memory: and of an empty name; DETACH of main and temp; VACUUM INTO by
  // literal, parameter or select, even beside notes.db; and setting temp_store_directory in any
  // case. Each answers kSqlOtherFileRefused.
  const Case cases[] = {
      {"execute", "ATTACH DATABASE " + quoted(in("a.db")) + " AS a", Json::array()},
      {"select", "ATTACH " + quoted(in("b.db")) + " AS b", Json::array()},
      {"batch", "ATTACH " + quoted(in("c.db")) + " AS c", Json::array()},
      {"execute", "ATTACH ? AS d", Json::array({in("d.db")})},  // a path the text does not show
      {"execute", "ATTACH 'file:" + in("e.db") + "?mode=rwc' AS e", Json::array()},
      {"select", "ATTACH " + quoted(foreign) + " AS f", Json::array()},
      {"execute", "ATTACH ':memory:' AS m", Json::array()},
      {"execute", "ATTACH '' AS t", Json::array()},
      {"execute", "DETACH DATABASE main", Json::array()},
      {"execute", "DETACH temp", Json::array()},
      {"execute", "VACUUM INTO " + quoted(in("g.db")), Json::array()},
      {"select", "VACUUM INTO " + quoted(in("h.db")), Json::array()},
      {"execute", "VACUUM main INTO ?", Json::array({in("i.db")})},
      {"execute", "VACUUM INTO " + quoted((folder / "copy.db").string()), Json::array()},  // beside notes.db too
      {"execute", "PRAGMA temp_store_directory = " + quoted(outside.string()), Json::array()},
      {"select", "PRAGMA Temp_Store_Directory = " + quoted(outside.string()), Json::array()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const bool in_batch = std::string_view(c.operation) == "batch";
    const Outcome answer =
        in_batch ? batch(bridge, db, Json::array({statement(c.query.c_str(), c.values)}))
                 : call(bridge, c.operation, {{"db", db}, {"query", c.query}, {"values", c.values}});
    ASSERT_FALSE(answer.ok) << answer.value;
    EXPECT_EQ(error_of(answer), varu::kSqlOtherFileRefused);
  }

  // Nothing was created in outside, and every file in the folder starts with "notes.db", as its
  // -wal and -shm do; rfind at position 0 is a prefix test.
  EXPECT_EQ(files_under(outside), std::vector<std::string>{});
  for (const std::string& name : files_under(folder)) EXPECT_EQ(name.rfind("notes.db", 0), 0u) << name;
  // No connection of the pool holds another database, and every one still serves.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(select(load(), "SELECT name FROM pragma_database_list ORDER BY seq"), Json::parse(R"([{"name":"main"}])"));
  EXPECT_EQ(select(db, "SELECT n FROM t"), Json::parse(R"([{"n":1}])"));
}

TEST_F(SqlBridgeTest, ThePagesOwnPragmasAndAPlainVacuumStillRun) {
  const std::string db = load();
  // Reading the database list is allowed, and its one entry is main at notes.db in the folder.
  const Json list = select(db, "PRAGMA database_list");
  ASSERT_EQ(list.size(), 1u) << list;
  EXPECT_EQ(list[0].at("name"), "main");
  EXPECT_EQ(fs::path(list[0].at("file").get<std::string>()), folder / "notes.db");
  execute(db, "PRAGMA journal_mode=WAL");
  execute(db, "CREATE TABLE notes (id INTEGER PRIMARY KEY)");
  execute(db, "ALTER TABLE notes ADD COLUMN content TEXT NOT NULL DEFAULT ''");
  execute(db, "INSERT INTO notes (content) VALUES ('kept')");
  execute(db, "DELETE FROM notes WHERE id > 1");
  // A plain VACUUM only rewrites the database itself, through an unnamed temporary copy.
  execute(db, "VACUUM");
  execute(db, "VACUUM main");
  // Reading temp_store_directory is allowed; only setting it is refused.
  select(db, "PRAGMA temp_store_directory");  // reading it changes nothing
  EXPECT_TRUE(batch(bridge, db, Json::array({statement("UPDATE notes SET content = 'batched'")})).ok);
  EXPECT_EQ(select(db, "SELECT content FROM notes"), Json::parse(R"([{"content":"batched"}])"));
}

TEST_F(SqlBridgeTest, ClosingOneHandleLeavesEveryOtherUsable) {
  // Each load gives a distinct handle, even for the same URL.
  const std::string first = load();
  const std::string second = load();
  EXPECT_NE(first, second);
  execute(first, "CREATE TABLE t (n INTEGER)");

  const Outcome closed = call(bridge, "close", {{"db", first}});
  ASSERT_TRUE(closed.ok);
  // A successful close answers true.
  EXPECT_EQ(closed.value, true);

  const Outcome through_closed = call(bridge, "select", {{"db", first}, {"query", "SELECT 1"}, {"values", Json::array()}});
  EXPECT_FALSE(through_closed.ok);
  // Using a closed handle fails with an error that names the handle.
  EXPECT_NE(error_of(through_closed).find(first), std::string::npos);
  // A second close of the same handle fails.
  EXPECT_FALSE(call(bridge, "close", {{"db", first}}).ok);
  EXPECT_FALSE(call(bridge, "select", {{"db", "sqlite:notes.db"}, {"query", "SELECT 1"}}).ok);  // not a handle

  execute(second, "INSERT INTO t VALUES (1)");
  // A later load does not hand out the closed handle again, and it sees what the second handle
  // wrote.
  const std::string later = load();
  EXPECT_NE(later, first);
  EXPECT_EQ(select(later, "SELECT n FROM t"), Json::parse(R"([{"n":1}])"));
}

TEST_F(SqlBridgeTest, CloseAllFinishesQueuedStatementsThenRefusesMore) {
  const std::string db = load();
  execute(db, "CREATE TABLE t (n INTEGER)");
  // 50 inserts are queued without waiting, and close_all comes straight after them; each one still
  // answers ok.
  std::vector<PendingAnswer> pending(50);
  for (auto& p : pending)
    invoke(bridge, "execute", {{"db", db}, {"query", "INSERT INTO t VALUES (1)"}}, std::move(p.responder));
  bridge.close_all();
  for (auto& p : pending) EXPECT_TRUE(p.wait().ok);

  // After close_all, select, load and preload are all refused.
  EXPECT_FALSE(call(bridge, "select", {{"db", db}, {"query", "SELECT 1"}}).ok);
  EXPECT_FALSE(call(bridge, "load", {{"db", "sqlite:notes.db"}}).ok);
  EXPECT_TRUE(bridge.preload("sqlite:notes.db").has_value());

  // Every queued row was written before the pool closed.
  SqlBridge reopened(folder);
  const Outcome handle = call(reopened, "load", {{"db", "sqlite:notes.db"}});
  ASSERT_TRUE(handle.ok);
  const Outcome count = call(reopened, "select", {{"db", handle.value}, {"query", "SELECT COUNT(*) AS c FROM t"}});
  EXPECT_EQ(count.value, Json::parse(R"([{"c":50}])"));
}

// Several pages writing at once (in WAL mode, as the pages set it) wait for each
// other instead of failing.
TEST_F(SqlBridgeTest, ConcurrentWritersAllSucceed) {
  // 12 writers × 200 rows = 2400; writer * 1000 + n is unique because n stays below 1000.
  constexpr int kWriters = 12;
  constexpr int kRowsEach = 200;
  const std::string setup = load();
  execute(setup, "PRAGMA journal_mode=WAL");
  execute(setup, "CREATE TABLE t (writer INTEGER, n INTEGER)");

  std::vector<std::string> handles;
  // A handle of its own for each writer.
  for (int w = 0; w < kWriters; ++w) handles.push_back(load());
  std::atomic<int> failures{0};
  std::mutex first_error_mutex;
  std::string first_error;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // call blocks until its answer arrives, so each thread sends its inserts one at a time.
    writers.emplace_back([&, w] {
      for (int n = 0; n < kRowsEach; ++n) {
        const Outcome answer = call(bridge, "execute",
                                    {{"db", handles[static_cast<std::size_t>(w)]},
                                     {"query", "INSERT INTO t (writer, n) VALUES (?, ?)"},
                                     {"values", Json::array({w, n})}});
        if (!answer.ok) {
          ++failures;
          // Only the first error is kept, for the failure message.
          std::lock_guard lock(first_error_mutex);
          if (first_error.empty()) first_error = error_of(answer);
        }
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures.load(), 0) << first_error;
  EXPECT_EQ(select(setup, "SELECT COUNT(*) AS c, COUNT(DISTINCT writer * 1000 + n) AS d FROM t"),
            Json::parse(R"([{"c":2400,"d":2400}])"));
}

// Pages that set up a new file at once all switch it to WAL and create its
// tables. SQLite answers some of those lock waits "database is locked" at
// once instead of calling the busy handler; the bridge waits them out too.
TEST_F(SqlBridgeTest, PagesSettingUpOneNewFileTogetherAllSucceed) {
  constexpr int kFiles = 30;
  constexpr int kPages = 4;
  // The statements each page runs on a new file: switch to WAL, create both tables, and write
  // once.
  const std::vector<std::string> setup = {
      "PRAGMA journal_mode=WAL",
      "CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, content TEXT NOT NULL DEFAULT '')",
      "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
      "DELETE FROM notes WHERE id < 0",
  };
  std::mutex errors_mutex;
  std::vector<std::string> errors;
  // 30 separate new files, each set up by 4 pages at once, to repeat the race many times.
  for (int file = 0; file < kFiles; ++file) {
    const std::string url = "sqlite:new-" + std::to_string(file) + ".db";
    std::vector<std::string> handles;
    for (int page = 0; page < kPages; ++page) handles.push_back(load(url));
    std::vector<std::thread> pages;
    for (const std::string& handle : handles) {
      pages.emplace_back([&, handle] {
        for (const std::string& query : setup) {
          const Outcome answer = call(bridge, "execute", {{"db", handle}, {"query", query}});
          // The lock is taken for every answer, guarding the shared errors vector.
          std::lock_guard lock(errors_mutex);
          if (!answer.ok) errors.push_back(query + ": " + error_of(answer));
        }
      });
    }
    for (auto& page : pages) page.join();
    // After each file's pages finish, the file is in WAL mode.
    EXPECT_EQ(select(handles[0], "PRAGMA journal_mode"), Json::parse(R"([{"journal_mode":"wal"}])"));
  }
  // The streamed text is evaluated only when the expectation fails, so errors.front() is read only
  // when errors is not empty.
  EXPECT_TRUE(errors.empty()) << errors.size() << " failed, the first: " << errors.front();
}

// The rows of a file as another program reads it.
std::vector<std::string> rows_in(const fs::path& file, const char* query = "SELECT t FROM kept ORDER BY rowid") {
  std::vector<std::string> rows;
  sqlite3* raw = nullptr;
  sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  varu::SqliteConnection db(raw);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.get(), query, -1, &statement, nullptr) != SQLITE_OK) return {"error"};
  varu::SqliteStatement owned(statement);
  while (sqlite3_step(statement) == SQLITE_ROW)
    rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  return rows;
}

// The whole file as bytes, to show it did not change.
std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(SqlBridgeTest, ARemovedFileIsWrittenAgainInFullAndWritesGoOnIntoIt) {
  // Each case names the journal mode to set and the paths to remove; "" removes the config folder
  // itself.
  const struct {
    const char* what;
    const char* journal;
    std::vector<const char*> removed;
  } cases[] = {
      {"the file alone, in WAL mode", "WAL", {"notes.db"}},
      {"the file and its -wal and -shm", "WAL", {"notes.db", "notes.db-wal", "notes.db-shm"}},
      {"the whole folder", "WAL", {""}},
      {"the file, with a rollback journal", "DELETE", {"notes.db"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder own;
    const fs::path config = own.path() / "config";
    SqlBridge bridge{config};
    // The handle is taken in a lambda that is called at once, because ASSERT cannot be used in a
    // function that returns a value.
    const std::string db = [&] {
      const Outcome answer = call(bridge, "load", {{"db", "sqlite:notes.db"}});
      return answer.ok ? answer.value.get<std::string>() : "";
    }();
    ASSERT_FALSE(db.empty());
    auto run = [&](const std::string& query, Json values = Json::array()) {
      return call(bridge, "execute", {{"db", db}, {"query", query}, {"values", std::move(values)}});
    };
    ASSERT_TRUE(run(std::string("PRAGMA journal_mode=") + c.journal).ok);
    ASSERT_TRUE(run("CREATE TABLE kept (t TEXT)").ok);
    ASSERT_TRUE(run("INSERT INTO kept VALUES ('before')").ok);
    // remove_all with config / "" removes the whole config folder.
    for (const char* name : c.removed) fs::remove_all(config / name);

    const Outcome written = run("INSERT INTO kept VALUES (?)", {"the edit"});
    ASSERT_TRUE(written.ok) << written.value;
    // The write brings the file back with every row, the old one and the new, as a separate reader
    // sees it.
    EXPECT_EQ(rows_in(config / "notes.db"), (std::vector<std::string>{"before", "the edit"}));
    // The journal mode came with the file, and nothing of the copy is left beside it.
    EXPECT_EQ(call(bridge, "select", {{"db", db}, {"query", "PRAGMA journal_mode"}}).value.at(0).at("journal_mode"),
              std::string(c.journal) == "WAL" ? "wal" : "delete");
    // The file's journal mode is kept, and no notes.db-rewritten is left beside it.
    EXPECT_FALSE(fs::exists(config / "notes.db-rewritten"));
    // Later writes and reads use the new file.
    ASSERT_TRUE(run("INSERT INTO kept VALUES ('after')").ok);
    EXPECT_EQ(rows_in(config / "notes.db"), (std::vector<std::string>{"before", "the edit", "after"}));
    EXPECT_EQ(call(bridge, "select", {{"db", db}, {"query", "SELECT count(*) AS n FROM kept"}}).value,
              Json::parse(R"([{"n":3}])"));
  }
}

TEST_F(SqlBridgeTest, AReplacedFileIsNeverWrittenIntoAndTheWriteNamesTheCause) {
  const std::string db = load();
  execute(db, "PRAGMA journal_mode=WAL");
  execute(db, "CREATE TABLE kept (t TEXT)");
  execute(db, "INSERT INTO kept VALUES ('ours')");
  // Another program's database takes the path, as a sync tool renames its copy over it.
  const fs::path other = temp.path() / "other.db";
  {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(other.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    varu::SqliteConnection connection(raw);
    sqlite3_exec(raw, "CREATE TABLE kept (t TEXT); INSERT INTO kept VALUES ('theirs')", nullptr, nullptr, nullptr);
  }
  // Another database is renamed over notes.db while the bridge still has it open.
  fs::rename(other, folder / "notes.db");
  // The replaced file's bytes, to show that nothing is written into it later.
  const std::string before = bytes_of(folder / "notes.db");

  // A single statement and a batch are both refused with kSqlFileReplaced.
  const Json writes[] = {
      {{"db", db}, {"query", "INSERT INTO kept VALUES ('lost?')"}},
      {{"db", db}, {"batch", Json::array({{{"query", "INSERT INTO kept VALUES ('batch')"}}})}},
  };
  for (const Json& args : writes) {
    const Outcome answer = call(bridge, "execute", args);
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(error_of(answer), varu::kSqlFileReplaced);
  }
  // Many statements at once bring more connections: none of them writes there either.
  std::vector<PendingAnswer> pending(12);
  for (auto& p : pending)
    invoke(bridge, "execute", {{"db", db}, {"query", "INSERT INTO kept VALUES ('x')"}}, std::move(p.responder));
  for (auto& p : pending) EXPECT_EQ(error_of(p.wait()), varu::kSqlFileReplaced);
  // Reading goes on from the database the program has open.
  EXPECT_EQ(select(db, "SELECT t FROM kept"), Json::parse(R"([{"t":"ours"}])"));
  bridge.close_all();
  // Even closing every connection writes nothing into the replaced file, which still holds only
  // "theirs".
  EXPECT_EQ(bytes_of(folder / "notes.db"), before);
  EXPECT_EQ(rows_in(folder / "notes.db"), (std::vector<std::string>{"theirs"}));
}

// Makes the file unwritable for this process: immutable for root (who
// writes whatever the mode says), read-only by mode for anybody else.
bool make_unwritable(const fs::path& file, bool unwritable) {
  // Root ignores mode bits, so the file is made immutable with chattr; the result is false when
  // that fails, and the test then skips.
  if (::geteuid() == 0) {
    const std::string command = std::string("chattr ") + (unwritable ? "+i" : "-i") + " '" + file.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
  }
  // Owner read only when unwritable, owner read and write when writable again.
  fs::permissions(file, unwritable ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_write);
  return true;
}

TEST_F(SqlBridgeTest, AFileReadOnlyAtStartTakesWritesOnceItIsWritable) {
  {
    const std::string db = load();
    execute(db, "CREATE TABLE kept (t TEXT)");
    bridge.close_all();
  }
  if (!make_unwritable(folder / "notes.db", true)) GTEST_SKIP() << "chattr +i is not possible on this file system";
  SqlBridge later{folder};
  // A preload of an unwritable file still succeeds.
  ASSERT_EQ(later.preload("sqlite:notes.db"), std::nullopt);
  const Outcome loaded = call(later, "load", {{"db", "sqlite:notes.db"}});
  ASSERT_TRUE(loaded.ok);
  const Json insert = {{"db", loaded.value}, {"query", "INSERT INTO kept VALUES ('typed')"}};
  const Outcome refused = call(later, "execute", insert);
  // Writability is restored before the asserts, since a failing ASSERT returns early and an
  // immutable file would stop the folder's removal.
  make_unwritable(folder / "notes.db", false);
  ASSERT_FALSE(refused.ok);
  // The refusal carries SQLite's "readonly" message.
  EXPECT_NE(error_of(refused).find("readonly"), std::string::npos) << error_of(refused);

  // The retry, on the same handle, with nothing else done.
  const Outcome retried = call(later, "execute", insert);
  EXPECT_TRUE(retried.ok) << retried.value;
  later.close_all();
  EXPECT_EQ(rows_in(folder / "notes.db"), (std::vector<std::string>{"typed"}));
}

TEST(SqlPoolTest, RunsStatementsInParallelUpToTheConnectionLimit) {
  TempFolder temp;
  std::string error;
  // A pool of at most 3 connections; on failure the pool is empty and error holds the reason.
  auto pool = varu::SqlPool::open(temp.path() / "pool.db", 3, error);
  ASSERT_TRUE(pool) << error;

  // Each task holds its worker until three run at once (or a generous time passes).
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0, peak = 0;
  std::vector<PendingAnswer> pending(8);
  for (auto& p : pending) {
    // Each task counts itself as running, records the peak, and waits until the peak reaches 3 or
    // 5 s have passed.
    pool->submit({[&](sqlite3*) {
                    std::unique_lock lock(mutex);
                    peak = std::max(peak, ++running);
                    changed.notify_all();
                    changed.wait_for(lock, 5s, [&] { return peak >= 3; });
                    --running;
                    return Outcome{true, Json(true)};
                  },
                  std::move(p.responder)});
  }
  for (auto& p : pending) EXPECT_TRUE(p.wait().ok);
  // Exactly 3: three tasks did run at once, and never more than three.
  EXPECT_EQ(peak, 3);
  // The pool opened no more connections than its limit.
  EXPECT_LE(pool->connection_count(), 3u);
  pool->close();
  PendingAnswer refused;
  // After close, a submitted task answers "the database is closed".
  pool->submit({[](sqlite3*) { return Outcome{true, Json(true)}; }, std::move(refused.responder)});
  EXPECT_EQ(refused.wait().value, "the database is closed");
}

}  // namespace
