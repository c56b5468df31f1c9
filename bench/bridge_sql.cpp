// The host's own part of a page's select, without the web view: the
// message's JSON read as a page sends it, the statement run by the SQL bridge
// on its worker, and the reply's JSON text as the page receives it. Prints
// one line like bench_floor_sql: median, minimum and maximum in ms and the
// reply's size.
//   bench_bridge_sql <folder holding notes.db> <query> [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "host/base/json.h"
#include "host/base/responder.h"
#include "host/ipc/caller.h"
#include "host/ipc/operations.h"
#include "host/sql/sql_bridge.h"

using namespace varu;

namespace {

// One invocation as the page channel carries it; answers the reply text.
std::string invoke(const Operations& operations, const std::string& message_text) {
  std::string error;
  const std::optional<Json> message = parse_page_json(message_text, error);
  if (!message) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  std::promise<std::string> reply;
  std::future<std::string> replied = reply.get_future();
  operations.invoke(message->at("cmd").get<std::string>(), message->at("args"), Caller{"main", "main", true},
                    Responder([&reply](Outcome outcome) { reply.set_value(reply_json(std::move(outcome))); }));
  return replied.get();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <folder holding notes.db> <query> [runs]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  SqlBridge bridge(argv[1]);
  Operations operations;
  register_sql_operations(operations, bridge);
  const std::string loaded = invoke(operations, R"({"cmd":"plugin:sql|load","args":{"db":"sqlite:notes.db"}})");
  const Json handle = Json::parse(loaded).at("value");
  const std::string select =
      dump_json(Json{{"cmd", "plugin:sql|select"}, {"args", {{"db", handle}, {"query", argv[2]}, {"values", Json::array()}}}});
  std::vector<double> times;
  std::size_t bytes = 0;
  for (int run = 0; run < runs; ++run) {
    const auto started = std::chrono::steady_clock::now();
    const std::string reply = invoke(operations, select);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    bytes = reply.size();
  }
  std::sort(times.begin(), times.end());
  std::printf("{\"median\":%.3f,\"min\":%.3f,\"max\":%.3f,\"bytes\":%zu}\n", times[times.size() / 2], times.front(),
              times.back(), bytes);
  return 0;
}
