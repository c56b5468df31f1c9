// The floor for a select through the SQL bridge: the same query run through
// SQLite's C API and its rows written as the same JSON text, in one program
// with nothing between them. Prints one line: the median, minimum and maximum
// time of the runs in ms and the size of the text.
//   bench_floor_sql <database file> <query> [runs]
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A plain JSON string writer: the text is taken to be valid UTF-8, and runs
// of bytes that need no escape are appended whole.
void write_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

std::string select_as_json(sqlite3* db, const char* query) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  const int columns = sqlite3_column_count(statement);
  std::vector<std::string> keys;
  for (int column = 0; column < columns; ++column) {
    std::string key;
    write_string(key, sqlite3_column_name(statement, column));
    keys.push_back(key + ':');
  }
  std::string out = "[";
  char number[64];
  while (sqlite3_step(statement) == SQLITE_ROW) {
    if (out.size() > 1) out += ',';
    out += '{';
    for (int column = 0; column < columns; ++column) {
      if (column > 0) out += ',';
      out += keys[static_cast<std::size_t>(column)];
      switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
          out.append(number, std::to_chars(number, number + sizeof number, sqlite3_column_int64(statement, column)).ptr);
          break;
        case SQLITE_FLOAT: {
          const double value = sqlite3_column_double(statement, column);
          if (std::isfinite(value)) {
            const std::string_view written(number, static_cast<std::size_t>(
                                                       std::to_chars(number, number + sizeof number, value).ptr - number));
            out += written;
            if (written.find_first_of(".e") == std::string_view::npos) out += ".0";  // a float stays one in JSON
          } else
            out += "null";
          break;
        }
        case SQLITE_TEXT:
          write_string(out, {reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             static_cast<std::size_t>(sqlite3_column_bytes(statement, column))});
          break;
        default: out += "null";
      }
    }
    out += '}';
  }
  out += ']';
  sqlite3_finalize(statement);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <database file> <query> [runs]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<double> times;
  std::size_t bytes = 0;
  for (int run = 0; run < runs; ++run) {
    const auto started = std::chrono::steady_clock::now();
    const std::string json = select_as_json(db, argv[2]);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    bytes = json.size();
  }
  sqlite3_close(db);
  std::sort(times.begin(), times.end());
  std::printf("{\"median\":%.3f,\"min\":%.3f,\"max\":%.3f,\"bytes\":%zu}\n", times[times.size() / 2], times.front(),
              times.back(), bytes);
  return 0;
}
