#pragma once
// Starts a program by its bare name with an argument vector and collects its outputs.
#include <string>
#include <variant>
#include <vector>

namespace varu {

struct ProcessResult {
  int exit_code = 0;
  std::string out;
  std::string err;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Standard input is empty; waits for the program to end. Answers its result,
  // or the start failure text ("program not found" when it cannot be found).
  virtual std::variant<ProcessResult, std::string> run(const std::string& program,
                                                       const std::vector<std::string>& args) = 0;
};

}  // namespace varu
