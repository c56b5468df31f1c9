#include "host/base/responder.h"

namespace varu {

Responder::Responder(Sink sink) : state_(std::make_unique<State>()) { state_->sink = std::move(sink); }

Responder::~Responder() {
  if (state_ && !state_->done.load()) send({false, "the command ended without an answer"});
}

void Responder::resolve(Json value) { send({true, std::move(value)}); }

void Responder::reject(std::string error_text) { send({false, Json(std::move(error_text))}); }

bool Responder::answered() const { return !state_ || state_->done.load(); }

void Responder::send(Outcome outcome) {
  if (!state_ || state_->done.exchange(true)) return;
  if (state_->sink) state_->sink(std::move(outcome));
}

}  // namespace varu
