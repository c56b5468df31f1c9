#pragma once
// A ProcessRunner double: records each program and its arguments and answers
// a preset result (exit code 0, no output, by default) without starting anything.
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "host/api/process_runner.h"

namespace varu::testing {

class FakeProcessRunner : public ProcessRunner {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> args;
  };

  std::variant<ProcessResult, std::string> answer = ProcessResult{};

  std::variant<ProcessResult, std::string> run(const std::string& program,
                                               const std::vector<std::string>& args) override {
    std::lock_guard lock(mutex_);
    calls_.push_back({program, args});
    return answer;
  }

  std::vector<Call> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace varu::testing
