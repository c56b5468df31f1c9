#pragma once
// ProcessRunner on posix_spawnp: the program is looked up on PATH, each
// argument reaches it unchanged as one argv element, its standard input is
// /dev/null and both outputs are read in full while it runs.
#include "host/api/process_runner.h"

namespace varu {

class PosixProcessRunner final : public ProcessRunner {
 public:
  // A program killed by a signal answers the exit code 128 + the signal number,
  // as a shell reports it. Start failures: "program not found" when the program
  // cannot be found, otherwise the os error text.
  std::variant<ProcessResult, std::string> run(const std::string& program,
                                               const std::vector<std::string>& args) override;
};

}  // namespace varu
