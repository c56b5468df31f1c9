/*
 * Turns an Outcome into the reply text a page reads, and delivers each invocation's single answer.
 * The sink and a done flag live on the heap, so a moved Responder carries the same state and a
 * moved-from one has none. resolve, resolve_json, reject and the destructor's fallback all go
 * through send.
 */
#include "host/base/responder.h"

namespace varu {

std::string reply_json(Outcome outcome) {
  if (outcome.json_text) {
    std::string reply;
    // The longer prefix, {"ok":false,"error":, is 20 characters; with the closing brace that is
    // 21, inside the 24 reserved.
    reply.reserve(outcome.json_text->size() + 24);
    reply += outcome.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
    reply += *outcome.json_text;
    reply += '}';
    return reply;
  }
  Json answer = Json::object();
  answer["ok"] = outcome.ok;
  answer[outcome.ok ? "value" : "error"] = std::move(outcome.value);
  return dump_json(answer);
}

Responder::Responder(Sink sink) : state_(std::make_unique<State>()) { state_->sink = std::move(sink); }

Responder::~Responder() {
  if (state_ && !state_->done.load()) send({false, "the command ended without an answer"});
}

void Responder::resolve(Json value) { send({true, std::move(value)}); }

void Responder::resolve_json(std::string json_text) { send({true, Json(), std::move(json_text)}); }

void Responder::reject(std::string error_text) { send({false, Json(std::move(error_text))}); }

bool Responder::answered() const { return !state_ || state_->done.load(); }

void Responder::send(Outcome outcome) {
  // exchange sets done and reports whether it was already set, so when answers race from several
  // threads only the first reaches the sink.
  if (!state_ || state_->done.exchange(true)) return;
  if (state_->sink) state_->sink(std::move(outcome));
}

}  // namespace varu
