#pragma once
// Runs one page statement on a connection: values bound to its "?" marks in order,
// never formatted into the SQL text.
#include <sqlite3.h>

#include <string>

#include "host/base/json.h"
#include "host/base/responder.h"

namespace varu {

// Answers the rows as objects keyed by column name, in result column order.
Outcome run_select(sqlite3* db, const std::string& query, const Json& values);
// Answers [rows affected, last insert id] of the connection after the statement.
Outcome run_execute(sqlite3* db, const std::string& query, const Json& values);
// Runs each {query, values} of `statements` in order inside one transaction:
// all are committed, or the first failure rolls every one back and is the answer.
// Answers [rows affected by all, last insert id] like run_execute.
Outcome run_batch(sqlite3* db, const Json& statements);
// A pooled connection serves every page, so a transaction that a single
// statement left open (a page's "BEGIN") is rolled back and answered as a failure.
Outcome end_open_transaction(sqlite3* db, Outcome outcome);

}  // namespace varu
