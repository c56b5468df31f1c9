#pragma once
// Runs one page statement on a connection: values bound to its "?" marks in order,
// never formatted into the SQL text.
#include <sqlite3.h>

#include <string>

#include "json.h"
#include "responder.h"

namespace varu {

// Answers the rows as objects keyed by column name, in result column order.
Outcome run_select(sqlite3* db, const std::string& query, const Json& values);
// Answers [rows affected, last insert id] of the connection after the statement.
Outcome run_execute(sqlite3* db, const std::string& query, const Json& values);

}  // namespace varu
