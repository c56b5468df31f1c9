#pragma once
// The answer end of one page invocation: exactly one value or error text,
// from any thread, at any later time.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/base/json.h"

namespace varu {

struct Outcome {
  bool ok;
  Json value;  // the value when ok; the error text (a JSON string) otherwise
  // A value already written as JSON text, which then stands for `value`: a
  // large answer (rows of the database) goes to the page without being built
  // as a Json tree first.
  std::optional<std::string> json_text = std::nullopt;
};

// The reply a page reads: {"ok":true,"value":...} or {"ok":false,"error":...}.
std::string reply_json(Outcome outcome);

class Responder {
 public:
  using Sink = std::function<void(Outcome)>;
  Responder() = default;
  explicit Responder(Sink sink);
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  // An invocation dropped unanswered still gets an answer, so no page waits forever.
  ~Responder();

  void resolve(Json value);
  // Resolves with a value given as its JSON text.
  void resolve_json(std::string json_text);
  void reject(std::string error_text);
  bool answered() const;

 private:
  struct State {
    Sink sink;
    std::atomic<bool> done{false};
  };
  void send(Outcome outcome);
  std::unique_ptr<State> state_;
};

}  // namespace varu
